// How the server talks on one client connection. cpp-httplib still reads
// and answers every request; what changes is the socket under it. The
// library's own loop waits for each read and each write with poll() first
// and sends a reply's head and body in two calls, which on a busy server
// costs more than the request itself. Here a connection reads with a
// blocking recv() bounded by a receive timeout, and gathers what a request's
// answer writes to send it in one call once the request is done (or before
// the connection next waits to read, so an interim "100 Continue" still goes
// out in time).
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace scores {

// One client connection as cpp-httplib's request reader and reply writer
// see it.
class Connection final : public httplib::Stream {
public:
    // `listening` is the server's listening socket, which the server sets to
    // -1 when it stops: a connection waiting to read gives up then, instead
    // of holding the stop back until its client goes quiet.
    Connection(int fd, const std::atomic<int> &listening, int keepAliveSeconds, int readTimeoutSeconds);
    ~Connection() override = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The next read starts a new request: until its first byte comes, the
    // wait is the idle time allowed between two requests.
    void AwaitRequest() { awaiting_ = true; }
    // Sends whatever was written and not sent yet; false when the client
    // cannot be written to (it left, or stopped reading for too long).
    bool Flush();
    // True once a read failed or ran out of time, or the client ended its
    // side: where the next request would start is unknown, so the
    // connection ends once what was written is sent.
    bool Broken() const { return broken_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, std::size_t size) override;
    ssize_t write(const char *ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    int socket() const override { return fd_; }

    // How long one blocking receive waits before the connection looks at
    // the listening socket and its own time limit again.
    static constexpr int kWaitSliceMs = 100;
    // Beyond this much gathered reply, it is sent before more is written.
    static constexpr std::size_t kMaxGathered = 64 << 10;
    static constexpr std::size_t kReadBuffer = 4096;

private:
    // Reads more from the socket into the empty buffer: the byte count, 0 at
    // the client's end of stream, -1 on an error or when the wait ran out.
    ssize_t Fill();

    const int fd_;
    const std::atomic<int> &listening_;
    const int keepAliveSlices_, readSlices_;
    bool awaiting_ = false, broken_ = false;
    char in_[kReadBuffer];
    std::size_t inStart_ = 0, inEnd_ = 0;
    std::string out_;
    std::string remoteIp_, localIp_;
    int remotePort_ = 0, localPort_ = 0;
};

// cpp-httplib's server with the connection loop above.
class HttpServer final : public httplib::Server {
private:
    bool process_and_close_socket(int sock) override;
};

}  // namespace scores
