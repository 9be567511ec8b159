// Which addresses the server believes: networks in the settings, and the
// player's address behind trusted proxies.
#include <gtest/gtest.h>

#include <string>

#include "server/networks.h"

using namespace scores;

TEST(Networks, AddressesAndForwardedClients) {
    for (const char *good : {"127.0.0.1", "10.0.0.0/8", "::1", "fd00::/8", "0.0.0.0/0", "::ffff:10.1.2.3"})
        EXPECT_TRUE(ValidNetwork(good)) << good;
    for (const char *bad : {"", "10.0.0.0/33", "::/129", "300.1.1.1", "10.0.0.0/", "host.example", "1.2.3.4/x",
                            "10.0.0.0/-0", "10.0.0.0/+8", "10.0.0.0/ 8"})
        EXPECT_FALSE(ValidNetwork(bad)) << bad;
    // The system's parser stops at a zero byte; the text is not that address.
    const std::string zero("10.0.0.1\0junk", 13);
    EXPECT_FALSE(ValidNetwork(zero));
    const NetworkList list({"127.0.0.0/8", "10.1.0.0/16", "::1"});
    struct Case {
        const char *address;
        bool in;
    };
    for (const Case &c : {Case{"127.0.0.1", true}, Case{"127.255.0.9", true}, Case{"10.1.200.3", true},
                          Case{"10.2.0.1", false}, Case{"::1", true}, Case{"::2", false},
                          Case{"::ffff:127.0.0.1", true}, Case{"garbage", false}, Case{"", false}})
        EXPECT_EQ(list.Contains(c.address), c.in) << c.address;

    // Only a trusted proxy's word counts, and only as far back as trusted
    // proxies vouch for each other.
    const NetworkList proxies({"127.0.0.1", "10.1.0.0/16"});
    struct Forward {
        const char *peer, *header, *client;
    };
    for (const Forward &f : {
             Forward{"127.0.0.1", "203.0.113.7", "203.0.113.7"},
             Forward{"192.0.2.1", "203.0.113.7", "192.0.2.1"},                    // not a proxy: ignored
             Forward{"127.0.0.1", "", "127.0.0.1"},
             Forward{"127.0.0.1", "6.6.6.6, 203.0.113.7", "203.0.113.7"},         // a client's own entry left of it
             Forward{"127.0.0.1", "203.0.113.7, 10.1.4.4", "203.0.113.7"},        // through two trusted proxies
             Forward{"127.0.0.1", "junk, 203.0.113.7", "203.0.113.7"},
             Forward{"127.0.0.1", "203.0.113.7, junk", "127.0.0.1"},              // garbled last hop: the proxy
             Forward{"127.0.0.1", " 2001:db8::5 ", "2001:db8::5"},
             Forward{"127.0.0.1", "10.1.1.1,10.1.2.2", "10.1.1.1"},               // proxies all the way
         })
        EXPECT_EQ(ClientAddress(f.peer, f.header, proxies), f.client) << f.peer << " / " << f.header;
    EXPECT_EQ(ClientAddress("127.0.0.1", "203.0.113.7", NetworkList()), "127.0.0.1");
    EXPECT_EQ(ClientAddress("127.0.0.1", "203.0.113.7, " + zero, proxies), "127.0.0.1");
    EXPECT_FALSE(list.Contains(std::string("127.0.0.1\0", 10)));
}
