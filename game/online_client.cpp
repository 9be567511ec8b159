// Online score reports and replies. One exchange at a time: a report is a GET
// request whose query carries the game number and the scrambled, escaped
// report; the reply is a text of "{"-separated fields that fills the online
// mirror of the score tables.
#include "game/online_client.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/bbgame.h"
#include "framework/report_keyword.h"
#include "framework/profile.h"
#include "framework/state.h"
#include "framework/wire_format.h"
#include "game/my_game.h"

namespace {

const char kSettingsPath[] = "vantor://data/online.cfg";
// Shown while the name was never entered; such a player sends nothing.
const char kUnnamed[] = "Enter Name   ";
constexpr int kOnlineNameLength = static_cast<int>(wire::kNameLength);
using wire::kReplyBlock;
using wire::kTypeSlots;

// Requests no longer in flight, each freed once nothing of it is outstanding
// (its handler runs inside its socket's update, so it cannot go at once).
std::vector<c_HttpRequest *> &LetGo() {
    static auto *requests = new std::vector<c_HttpRequest *>;
    return *requests;
}

bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

bool ValidKeyword(const String &keyword) {
    if (keyword.Empty() || keyword.Length() > 255) return false;
    for (char16_t c : keyword.Units()) {
        if (!IsLetter(c) && c != u' ') return false;
    }
    return true;
}

// "http://" host [":" port] [path], nothing else; trailing "/"s dropped and
// no empty path segment, so the report's path is joined on cleanly.
bool ValidServer(String url, String *out) {
    const String scheme = "http://";
    if (!url.StartsWith(scheme)) return false;
    while (url.Length() > scheme.Length() && url.EndsWith("/")) url = url.Slice(0, -1);
    const std::u16string &u = url.Units();
    std::size_t i = static_cast<std::size_t>(scheme.Length());
    const std::size_t hostStart = i;
    while (i < u.size() && (IsLetter(u[i]) || IsDigit(u[i]) || u[i] == u'.' || u[i] == u'-')) ++i;
    if (i == hostStart) return false;
    if (i < u.size() && u[i] == u':') {
        const std::size_t portStart = ++i;
        long port = 0;
        while (i < u.size() && IsDigit(u[i]) && i - portStart < 5) port = port * 10 + (u[i++] - u'0');
        if (i == portStart || port < 1 || port > 65535) return false;
    }
    if (i < u.size() && u[i] != u'/') return false;
    for (; i < u.size(); ++i) {
        const char16_t c = u[i];
        if (!IsLetter(c) && !IsDigit(c) && c != u'/' && c != u'.' && c != u'_' && c != u'-' && c != u'~') return false;
        if (c == u'/' && u[i - 1] == u'/') return false;
    }
    *out = url;
    return true;
}

struct ScoreSettings {
    String url;
    String keyword;
};

// The settings file, read afresh on each use so it can be changed between
// runs of the same build; off when there is no game object or no file.
ScoreSettings ReadSettings() {
    ScoreSettings settings;
    BBGame *game = BBGame::Game();
    std::FILE *file = game ? game->OpenFile(kSettingsPath, "rb") : nullptr;
    if (!file) return settings;
    // One byte more than allowed tells a file that is too long.
    std::string bytes(static_cast<std::size_t>(kScoreSettingsBytes) + 1, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // A file that is there but wrong turns online scores off; said once.
    static bbWarning malformed("online");
    if (bytes.size() > static_cast<std::size_t>(kScoreSettingsBytes)) {
        malformed.Report([] {
            return "online.cfg is longer than " + String(kScoreSettingsBytes) + " bytes; online scores are off";
        });
        return settings;
    }
    const String text = String::DecodeText(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    if (!bb_game_ParseScoreSettings(text, &settings.url, &settings.keyword))
        malformed.Report([] {
            return String("online.cfg is malformed (it needs one url= and one keyword= line); online scores are off");
        });
    return settings;
}

// The last 4 characters of "0000" followed by the decimal text.
String FourDigits(int value) { return (String("0000") + String(value)).Slice(-4); }

String ReplyTag() { return String(std::string(wire::kReplyTag).c_str()); }

String Escape(String text) {
    for (const wire::Escape &row : wire::kEscapes) {
        const char plain[2] = {row.plain, '\0'};
        text = text.Replace(plain, row.token);
    }
    return text;
}

// The highest game type whose slots lie inside every one of the arrays.
int TypesWithin(int wanted, int length) { return std::clamp(wanted, 0, std::max(0, length / kTypeSlots - 1)); }

}  // namespace

bool bb_game_ParseScoreSettings(const String &text, String *url, String *keyword) {
    *url = String();
    *keyword = String();
    if (text.Length() > kScoreSettingsBytes) return false;
    String foundUrl, foundKeyword;
    bool haveUrl = false, haveKeyword = false;
    Array<String> lines = text.Split("\n");
    for (int i = 0; i < lines.Length(); ++i) {
        String line = lines[i];
        if (line.EndsWith("\r")) line = line.Slice(0, -1);
        if (line.Trim().Empty() || line.StartsWith("#")) continue;
        if (line.StartsWith("url=") && !haveUrl) {
            haveUrl = ValidServer(line.Slice(4), &foundUrl);
            if (!haveUrl) return false;
        } else if (line.StartsWith("keyword=") && !haveKeyword) {
            foundKeyword = line.Slice(8);
            haveKeyword = ValidKeyword(foundKeyword);
            if (!haveKeyword) return false;
        } else {
            return false;  // an unknown or repeated line
        }
    }
    if (!haveUrl || !haveKeyword) return false;
    *url = foundUrl;
    *keyword = foundKeyword;
    return true;
}

String bb_game_ScoreKeyword() { return ReadSettings().keyword; }

String bb_game_ScoreServer() { return ReadSettings().url; }

int bb_game_FreeFinishedRequests() {
    std::erase_if(LetGo(), [](c_HttpRequest *request) {
        if (!request->p_Idle()) return false;
        delete request;
        return true;
    });
    return static_cast<int>(LetGo().size());
}

String bb_game_OnlineName(const String &name) {
    std::u16string units = name.Units().substr(0, kOnlineNameLength);
    for (char16_t &c : units) {
        if (c < 32 || c > 126) c = u' ';
    }
    return String(std::move(units));
}

int c_MyGame::p_SendScores(int mode) {
    if (bb_uzar_UZAR_AllowName == 0 || bb_uzar_UZAR_CanSend != 1) return 0;
    // Whatever allowed sending again, a report never overtakes the one in
    // flight.
    if (m__webRequest) return 0;
    const String name = bb_uzar_MyName();
    if (name == kUnnamed) return 0;
    // Online scores are off without a server or a scramble keyword.
    const String server = bb_game_ScoreServer();
    if (server.Empty() || bb_uzar_UZAR_Keyword.Empty() || bb_uzar_UZAR_GameNum <= 0) return 0;
    bb_uzar_UZAR_CanSend = 0;

    const char sepText[2] = {wire::kSeparator, '\0'};
    const String sep = sepText;
    // The name is one field: its own "{" would split it.
    String report = bb_uzar_MyUserID() + sep + name.Replace(sep, " ") + sep;
    report += FourDigits(bb_uzar_UZAR_GameNum) + sep + FourDigits(bb_uzar_UZAR_GameVersion) + sep;
    report += FourDigits(mode) + sep;
    if (mode == 0) {
        const int types = TypesWithin(bb_uzar_UZAR_Levels, bb_uzar_UZAR_Score.Length());
        for (int t = 1; t <= types; ++t) {
            report += String(bb_uzar_UZAR_Score[kTypeSlots * t + wire::kBestSlot]) + sep;
            report += String(bb_uzar_UZAR_Score[kTypeSlots * t + wire::kBestEventsSlot]) + sep;
        }
    }
    report += String(std::string(wire::kEndMark).c_str()) + sep;
    const String prefix = server + "/Scores.php?Game=" + FourDigits(bb_uzar_UZAR_GameNum) + "&Score=";
    return p_GetURL(prefix, bb_uzar_Scramble(report), 1);
}

int c_MyGame::p_GetURL(String prefix, String text, int escape) {
    if (m__webRequest) return 0;  // one exchange at a time
    bb_game_FreeFinishedRequests();
    if (escape == 1) text = Escape(text);
    m__webRequest = (new c_HttpRequest)->m_new2("GET", prefix + text, this);
    m__webRequest->p_Send();
    bb_uzar_UZAR_WebQueue = 1;
    bb_uzar_UZAR_WebReceived = "N/A";
    return 0;
}

int c_MyGame::p_OnHttpRequestComplete(c_HttpRequest *request) {
    // Only the reply to the request in flight counts; it re-enables sending.
    if (!request || request != m__webRequest) return 0;
    m__webRequest = nullptr;
    LetGo().push_back(request);
    const String text = request->p_ResponseText();
    bb_uzar_UZAR_WebQueue = 2;
    bb_uzar_UZAR_WebReceived = text;
    bb_uzar_UZAR_CanSend = 1;
    if (text.StartsWith(ReplyTag())) p_ManageOnline(text);
    return 0;
}

int c_MyGame::p_ManageOnline(String reply) {
    if (!m__webRequest) bb_uzar_UZAR_CanSend = 1;
    bb_uzar_UZAR_OnlineBoard = 1;
    const int types = TypesWithin(bb_uzar_UZAR_Levels,
                                  std::min(bb_uzar_UZAR_OnScore.Length(), bb_uzar_UZAR_OnName.Length()));
    // The fields up to the last one read, as [start, end) ranges; the rest
    // of the reply is never looked at.
    const std::size_t wanted = static_cast<std::size_t>(std::max(1, kReplyBlock * types));
    const std::u16string &u = reply.Units();
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    for (std::size_t start = 0; fields.size() < wanted;) {
        std::size_t end = u.find(static_cast<char16_t>(wire::kSeparator), start);
        if (end == std::u16string::npos) {
            fields.emplace_back(start, u.size());
            break;
        }
        fields.emplace_back(start, end);
        start = end + 1;
    }
    auto field = [&](std::size_t i) {
        if (i >= fields.size()) return String();  // missing: empty
        return String(u.substr(fields[i].first, fields[i].second - fields[i].first));
    };
    if (!(field(0) == ReplyTag())) {
        bb_uzar_UZAR_OnlineBoard = 0;
        return 0;
    }
    for (int t = 1; t <= types; ++t) {
        const std::size_t block = static_cast<std::size_t>(kReplyBlock * (t - 1));
        for (int k = 0; k < wire::kReplyPlaces; ++k) {
            bb_uzar_UZAR_OnName[kTypeSlots * t + k] = bb_game_OnlineName(field(block + wire::ReplyNameField(k)));
            bb_uzar_UZAR_OnScore[kTypeSlots * t + k] = field(block + wire::ReplyScoreField(k)).ToInt();
        }
    }
    return 0;
}
