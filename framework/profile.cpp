#include "framework/profile.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include "engine/app/app.h"
#include "framework/random.h"
#include "framework/settings.h"
#include "framework/state.h"

namespace {

// The checks are running values kept in 64 bits, so no sum of stored
// integers can overflow, and reduced after every step with the sign of the
// dividend (C++ '%'). Every intermediate stays far inside 64 bits: the value
// before a step is below the modulus, and a step adds at most a few 32-bit
// quantities. The results fit in an int field.

// The game number brought into 0..9999 for the moduli.
std::int64_t GameKey(int gameNum) { return ((static_cast<std::int64_t>(gameNum) % 10000) + 10000) % 10000; }

// Settings and identity: a plain running sum.
class SumCheck {
public:
    explicit SumCheck(int gameNum) : modulus_(1000003 + GameKey(gameNum)) {}
    void Add(int value) { value_ = (value_ + value) % modulus_; }
    int Value() const { return static_cast<int>(value_); }

private:
    std::int64_t modulus_;
    std::int64_t value_ = 0;
};

// Score groups: each score is weighted by its place in the group and mixed
// with its index and the game number, so a moved or changed score shows.
class GroupCheck {
public:
    explicit GroupCheck(int gameNum) : modulus_(9999991 + 10 * GameKey(gameNum)), game_(gameNum) {}
    void Add(int index, int score) { value_ = (value_ * 31 + score + std::int64_t{index} * 7919 + game_) % modulus_; }
    int Value() const { return static_cast<int>(value_); }
    void Restart() { value_ = 0; }

private:
    std::int64_t modulus_;
    std::int64_t game_;
    std::int64_t value_ = 0;
};

// The record text is plain ASCII; it is built in bytes and widened once.
void AppendField(std::string &out, int value) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
    out.push_back('|');
}

void AppendField(std::string &out, const char *text) {
    out.append(text);
    out.push_back('|');
}

// Display settings read from a record are forced into their ranges, and the
// screenshot mode never survives a restart.
void SettleDisplaySettings() {
    int &overscan = bb_uzar_UZAR_Set[setOverscan];
    if (bb_uzar_isOuya == 0) {
        overscan = 0;
    } else if (overscan < 0 || overscan > 10) {
        overscan = overscan < 0 ? 0 : 10;
    }
    int &frameRate = bb_uzar_UZAR_Set[setFrameRate];
    if (frameRate < 0) frameRate = 0;
    if (frameRate > 1) frameRate = 1;
    bb_uzar_UZAR_DebugMode = frameRate;
    bb_uzar_UZAR_Set[setScreenshot] = 0;
    bb_uzar_UZAR_ScreenshotMode = 0;
}

}  // namespace

namespace uzar {

String ProfileRecord() {
    std::string out;
    out.reserve(static_cast<std::size_t>(kProfileFields) * 3 + 64);
    AppendField(out, kProfileHeader);

    SumCheck settings(bb_uzar_UZAR_GameNum);
    for (int slot = 0; slot < kSavedSettings; ++slot) {
        AppendField(out, bb_uzar_UZAR_Set[slot]);
        settings.Add(bb_uzar_UZAR_Set[slot]);
    }
    AppendField(out, settings.Value());

    SumCheck identity(bb_uzar_UZAR_GameNum);
    for (int slot = 0; slot < kNameSlots; ++slot) {
        AppendField(out, bb_uzar_UZAR_Username[slot]);
        identity.Add(bb_uzar_UZAR_Username[slot]);
    }
    AppendField(out, bb_uzar_UZAR_UserIDA);
    identity.Add(bb_uzar_UZAR_UserIDA);
    AppendField(out, bb_uzar_UZAR_UserIDB);
    identity.Add(bb_uzar_UZAR_UserIDB);
    AppendField(out, identity.Value());

    GroupCheck group(bb_uzar_UZAR_GameNum);
    for (int i = 0; i < kScoreSlots; ++i) {
        AppendField(out, bb_uzar_UZAR_Score[i]);
        group.Add(i, bb_uzar_UZAR_Score[i]);
        if (i % kScoreGroup == kScoreGroup - 1) {
            AppendField(out, group.Value());
            group.Restart();
        }
    }
    return String::FromBytes(reinterpret_cast<const unsigned char *>(out.data()), out.size());
}

void LoadProfileRecord(const String &record) {
    const Array<String> fields = record.Split("|");
    const int n = fields.Length();
    auto read = [&](int field) { return fields[field].ToInt(); };
    // Fields present from `first` on go into slots[0..count), each folded
    // into the check as it is read.
    auto readSlots = [&](const Array<int> &slots, int first, int count, SumCheck &check) {
        for (int field = first; field < first + count && field < n; ++field) {
            slots[field - first] = read(field);
            check.Add(slots[field - first]);
        }
    };

    // What stands wherever the record does not say otherwise.
    bb_uzar_SetDefaults();
    bb_uzar_UZAR_UserIDA = 0;
    bb_uzar_NewUser();

    if (!(fields[0] == String(kProfileHeader))) {
        SettleDisplaySettings();
        return;
    }

    SumCheck settings(bb_uzar_UZAR_GameNum);
    readSlots(bb_uzar_UZAR_Set, fieldSettings, kSavedSettings, settings);
    if (n > fieldSettingsCheck && read(fieldSettingsCheck) != settings.Value()) bb_uzar_SetDefaults();
    if (bb_uzar_UZAR_Set[setGameStamp] != bb_uzar_UZAR_GameNum) {
        // Another game's record: its name and scores mean nothing here.
        bb_uzar_SetDefaults();
        SettleDisplaySettings();
        return;
    }

    SumCheck identity(bb_uzar_UZAR_GameNum);
    readSlots(bb_uzar_UZAR_Username, fieldName, kNameSlots, identity);
    if (n > fieldUserIDA) {
        bb_uzar_UZAR_UserIDA = read(fieldUserIDA);
        identity.Add(bb_uzar_UZAR_UserIDA);
    }
    if (n > fieldUserIDB) {
        bb_uzar_UZAR_UserIDB = read(fieldUserIDB);
        identity.Add(bb_uzar_UZAR_UserIDB);
    }
    if (n > fieldIdentityCheck && read(fieldIdentityCheck) != identity.Value()) {
        // A damaged identity is replaced whole: no part of the name that
        // went with it is kept.
        for (int &slot : bb_uzar_UZAR_Username) slot = 0;
        bb_uzar_UZAR_UserIDA = 0;
        bb_uzar_UZAR_UserIDB = 0;
        bb_uzar_NewUser();
    } else if (bb_uzar_UZAR_UserIDA == 0) {
        bb_uzar_NewUser();
    }

    SettleDisplaySettings();

    GroupCheck group(bb_uzar_UZAR_GameNum);
    int p = fieldScores;
    for (int i = 0; i < kScoreSlots; ++i) {
        if (p < n) bb_uzar_UZAR_Score[i] = read(p);
        group.Add(i, bb_uzar_UZAR_Score[i]);
        if (i % kScoreGroup == kScoreGroup - 1 && p + 1 < n) {
            if (read(p + 1) != group.Value()) {
                for (int k = i - (kScoreGroup - 1); k <= i; ++k) bb_uzar_UZAR_Score[k] = 0;
            }
            p += 2;
            group.Restart();
        } else {
            p += 1;
        }
    }
}

}  // namespace uzar

int bb_uzar_Save() {
    bb_uzar_UZAR_Set[setGameStamp] = bb_uzar_UZAR_GameNum;
    bb_app_SaveState(uzar::ProfileRecord());
    return 0;
}

int bb_uzar_Load() {
    uzar::LoadProfileRecord(bb_app_LoadState());
    return 0;
}

int bb_uzar_NewUser() {
    bb_uzar_SeedRnd(kClockSeed);
    const int placeholder[4] = {'N' - 32, 'a' - 32, 'm' - 32, 'e' - 32};
    for (int slot = 0; slot < 4; ++slot) bb_uzar_UZAR_Username[slot] = placeholder[slot];

    Array<int> date(7);
    bb_app_GetDate(date);
    auto clampToInt = [](std::int64_t v) { return static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v)); };
    bb_uzar_UZAR_UserIDA =
        clampToInt(std::int64_t{date[0]} * 10000 + std::int64_t{date[1]} * 100 + std::int64_t{date[2]});
    const int r = static_cast<int>(bb_random_Rnd() * 999.99f);  // 0..999
    // The second half is set outright: adding to whatever a record held
    // could run past the int range and would not be a time of day.
    bb_uzar_UZAR_UserIDB = clampToInt(std::int64_t{date[3]} * 10000000 + std::int64_t{date[4]} * 100000 +
                                      std::int64_t{date[5]} * 1000 + r);
    return 0;
}

String bb_uzar_MyName() {
    std::u16string name;
    for (int slot = 0; slot < 13; ++slot) {
        // A stored value is a character code less 32; a value no character
        // has keeps only its low 16 bits, as a text unit would.
        name.push_back(static_cast<char16_t>(static_cast<std::uint32_t>(bb_uzar_UZAR_Username[slot]) + 32u));
    }
    if (name == u"Name         ") return String("Enter Name   ");
    return String(std::move(name));
}

String bb_uzar_MyUserID() {
    const String a = String("00000000") + String(bb_uzar_UZAR_UserIDA);
    const String b = String("000000000") + String(bb_uzar_UZAR_UserIDB);
    return a.Slice(-8) + b.Slice(-9);
}
