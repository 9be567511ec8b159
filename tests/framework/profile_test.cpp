// The stored profile through the real state store: what a fresh start gives,
// that a saved profile comes back exactly, and how each kind of damage to the
// stored record is contained.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/profile.h"
#include "framework/random.h"
#include "tests/framework/fixture.h"

namespace {

// The state file lives wherever the store keeps it for this process: the
// working folder and the home and data folders all point into one scratch
// folder for the whole run, so nothing outside it is touched.
class ScratchHome : public ::testing::Environment {
public:
    // Runs once before the first test: makes the scratch folder and points the home folder, the
    // three data folders and the working folder into it. A failed chdir aborts the run rather than
    // let the store write a profile in the real working folder.
    void SetUp() override {
        dir_ = std::make_unique<plimtest::ScratchDir>("plim_profile_test");
        const std::string d = dir_->str();
        setenv("HOME", d.c_str(), 1);
        setenv("XDG_DATA_HOME", (d + "/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (d + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
        if (chdir(d.c_str()) != 0) std::abort();
    }
    // Runs after the last test. Leaves the scratch folder for the root before releasing it, so the
    // folder being dropped is not the process's working folder.
    void TearDown() override {
        if (chdir("/") != 0) std::abort();
        dir_.reset();
    }

private:
    // Held by pointer because the folder is made in SetUp, not when the environment object is
    // built during static initialization.
    std::unique_ptr<plimtest::ScratchDir> dir_;
};

// Registering at static initialization puts the environment in place before any test runs. Google
// Test takes ownership of the object; the pointer is kept only so this call has somewhere to go.
const ::testing::Environment *const kScratch = ::testing::AddGlobalTestEnvironment(new ScratchHome);

// A by-value copy of every part of the profile: settings slots 0 to 200 (201 values), all name
// slots, all scores and both ID halves. Later loads can then be compared with whole-vector
// equality.
struct Snapshot {
    std::vector<int> settings, name, scores;
    int idA = 0, idB = 0;
    static Snapshot Take() {
        Snapshot s;
        s.settings.assign(bb_uzar_UZAR_Set.begin(), bb_uzar_UZAR_Set.begin() + 201);
        s.name.assign(bb_uzar_UZAR_Username.begin(), bb_uzar_UZAR_Username.end());
        s.scores.assign(bb_uzar_UZAR_Score.begin(), bb_uzar_UZAR_Score.end());
        s.idA = bb_uzar_UZAR_UserIDA;
        s.idB = bb_uzar_UZAR_UserIDB;
        return s;
    }
};

// The local date as YYYYMMDD, for example "20240305". The first 8 characters of a player ID take
// this form. The buffer holds those 8 digits plus the terminator.
std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// Stores each character as its code minus 32, so 'A' (65) becomes 33, and pads the 16 slots with
// 0. A space is also stored as 0, and characters past the 16th are dropped.
void SetName(const std::string &name) {
    for (int i = 0; i < 16; ++i) bb_uzar_UZAR_Username[i] = i < static_cast<int>(name.size()) ? name[i] - 32 : 0;
}

// Splits on '|' and always returns at least one field. Text after the last bar is the final field
// even when empty, so "a|b|" gives {"a","b",""}. Join below rebuilds the same text from these
// fields.
std::vector<std::string> Fields(const std::string &record) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        std::size_t bar = record.find('|', from);
        if (bar == std::string::npos) break;
        out.push_back(record.substr(from, bar - from));
        from = bar + 1;
    }
    out.push_back(record.substr(from));
    return out;
}

std::string Join(const std::vector<std::string> &fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "|" : "") + fields[i];
    return out;
}

// The field that holds score i.
int ScoreField(int i) { return fieldScores + i + i / kScoreGroup; }

// Each test here runs against the real state store. The stored text persists between tests within
// the scratch folder, which is why SetUp clears it.
class Profile : public plimtest::Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        bb_uzar_UZAR_GameNum = 513;
        // Empties the stored text, so a profile saved by an earlier test never reaches this one.
        bb_app_SaveState(String());  // no profile stored
    }
    // The stored text, and a way to put any text in its place.
    static std::string Stored() { return bb_app_LoadState().ToUtf8(); }
    static void Store(const std::string &text) { bb_app_SaveState(String(text.c_str())); }
    // Program start: every global back to its start value, then the load.
    static void Restart() {
        // InitState runs first, and then the game number is set again before the load. The load
        // compares the record's game stamp with this number; the other-game test shows a
        // mismatched stamp loading nothing more.
        bb_uzar_InitState();
        bb_uzar_UZAR_GameNum = 513;
        bb_uzar_Load();
    }
    // A profile with something in every part: settings off their defaults,
    // a name, and scores in every slot (none of them 0).
    static void FillProfile() {
        // slot * 3 + 1 keeps every setting nonzero and distinct. The slots the load settles are
        // then set to values it keeps, such as frame rate 1. The two volumes get 3 and 4, not the
        // default 7, and the inverts get 0, not 1, so a fall back to defaults shows. The name is
        // exactly 16 characters. Scores run from 1 to 100000, so a group cleared to 0 is always
        // visible.
        for (int slot = 0; slot <= 200; ++slot) bb_uzar_UZAR_Set[slot] = slot * 3 + 1;
        bb_uzar_UZAR_Set[setMusicVolume] = 3;
        bb_uzar_UZAR_Set[setEffectVolume] = 4;
        bb_uzar_UZAR_Set[setInvertLeftY] = 0;
        bb_uzar_UZAR_Set[setInvertRightY] = 0;
        bb_uzar_UZAR_Set[setOverscan] = 0;
        bb_uzar_UZAR_Set[setFrameRate] = 1;
        bb_uzar_UZAR_Set[setScreenshot] = 0;
        SetName("Plimwick Player!");
        for (int i = 0; i < 10000; ++i) bb_uzar_UZAR_Score[i] = (i * 7919) % 100000 + 1;
    }
};

// The date is read before and after the load so the check still holds if midnight passes in
// between. The 17-character ID is 8 date digits followed by 9 time digits, hhmmss plus three more.
// Seconds may reach 60.
TEST_F(Profile, AFreshStartGivesTheDefaultsAndANewIdentity) {
    const std::string before = Today();
    Restart();
    const std::string after = Today();
    EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 7);
    EXPECT_EQ(bb_uzar_UZAR_Set[setEffectVolume], 7);
    EXPECT_EQ(bb_uzar_UZAR_Set[setInvertLeftY], 1);
    EXPECT_EQ(bb_uzar_UZAR_Set[setInvertRightY], 1);
    EXPECT_EQ(bb_uzar_UZAR_Set[setOverscan], 0);
    EXPECT_EQ(bb_uzar_UZAR_Set[setFrameRate], 0);
    EXPECT_EQ(bb_uzar_MyName().ToUtf8(), "Enter Name   ");
    const std::string id = bb_uzar_MyUserID().ToUtf8();
    ASSERT_EQ(id.size(), 17u);
    EXPECT_TRUE(id.substr(0, 8) == before || id.substr(0, 8) == after) << id;
    const int hh = std::stoi(id.substr(8, 2)), mm = std::stoi(id.substr(10, 2)), ss = std::stoi(id.substr(12, 2));
    EXPECT_LT(hh, 24);
    EXPECT_LT(mm, 60);
    EXPECT_LT(ss, 61);
    // The random generator was seeded from the clock.
    EXPECT_EQ(bb_uzar_UZAR_Seed, game_.now);
}

TEST_F(Profile, SaveThenLoadGivesBackEverySlot) {
    Restart();
    FillProfile();
    // The extremes of int everywhere the record has room for a number.
    bb_uzar_UZAR_Set[150] = INT_MAX;
    bb_uzar_UZAR_Set[151] = INT_MIN;
    bb_uzar_UZAR_Username[15] = INT_MIN;
    bb_uzar_UZAR_UserIDB = INT_MAX;
    bb_uzar_UZAR_Score[0] = INT_MAX;
    bb_uzar_UZAR_Score[1] = INT_MAX;
    bb_uzar_UZAR_Score[33] = INT_MIN;
    bb_uzar_UZAR_Score[9999] = INT_MIN;
    bb_uzar_Save();
    const Snapshot saved = Snapshot::Take();
    EXPECT_EQ(saved.settings[setGameStamp], 513);

    const std::vector<std::string> fields = Fields(Stored());
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(kProfileFields));
    // Field 0 is the header, and setting slot s is field 1 + s. The empty last field means the
    // record ends with a bar.
    EXPECT_EQ(fields[0], "UZAR_v2.0");
    EXPECT_EQ(fields[1 + setGameStamp], "513");
    EXPECT_EQ(fields[1 + 151], "-2147483648");
    EXPECT_EQ(fields[fieldUserIDB], "2147483647");
    EXPECT_EQ(fields[ScoreField(9999)], "-2147483648");
    EXPECT_EQ(fields.back(), "");

    Restart();
    const Snapshot loaded = Snapshot::Take();
    EXPECT_EQ(loaded.settings, saved.settings);
    EXPECT_EQ(loaded.name, saved.name);
    EXPECT_EQ(loaded.idA, saved.idA);
    EXPECT_EQ(loaded.idB, saved.idB);
    EXPECT_EQ(loaded.scores, saved.scores);
    // Debug mode comes from the frame-rate setting, which FillProfile set to 1. The
    // settled-display test shows the two always agree after a load.
    EXPECT_EQ(bb_uzar_UZAR_DebugMode, 1);
    EXPECT_EQ(bb_uzar_MyName().ToUtf8(), "Plimwick Play");
    // Saving what was loaded writes the same text again.
    const std::string first = Stored();
    bb_uzar_Save();
    EXPECT_EQ(Stored(), first);
}

TEST_F(Profile, AChangedScoreClearsExactlyItsGroup) {
    Restart();
    FillProfile();
    bb_uzar_Save();
    const Snapshot saved = Snapshot::Take();
    const std::vector<std::string> good = Fields(Stored());
    struct Case {
        int field;
        int group;  // -1: the change goes unnoticed
    };
    // Scores form groups of 32, as these expected group numbers assume, and each whole group is
    // followed by a check field. That is why ScoreField adds i / kScoreGroup. For example,
    // ScoreField(95) + 1 is group 2's check. Group 311 ends at score 9983. Scores 9984 to 9999
    // make a partial group of 16 with no check, so a change there goes unnoticed.
    const Case cases[] = {
        {ScoreField(0), 0},       {ScoreField(31), 0},      {ScoreField(32), 1},     {ScoreField(5000), 5000 / 32},
        {ScoreField(9983), 311},  {ScoreField(9984), -1},   {ScoreField(9999), -1},
        {ScoreField(95) + 1, 2},  // the check of group 2 itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        std::vector<std::string> fields = good;
        // One digit changed: the last one moves on by 1 (9 becomes 0).
        std::string &text = fields[c.field];
        text.back() = text.back() == '9' ? '0' : static_cast<char>(text.back() + 1);
        Store(Join(fields));
        Restart();
        for (int i = 0; i < 10000; ++i) {
            const int field = ScoreField(i);
            int expected = saved.scores[i];
            if (c.group >= 0 && i / 32 == c.group) expected = 0;
            // In the unchecked tail, the changed digit is exactly what loads.
            if (c.group < 0 && field == c.field) expected = std::stoi(fields[field]);
            ASSERT_EQ(bb_uzar_UZAR_Score[i], expected) << "score " << i;
        }
        EXPECT_EQ(bb_uzar_UZAR_UserIDA, saved.idA);
        EXPECT_EQ(bb_uzar_UZAR_Set[150], saved.settings[150]);
    }
}

TEST_F(Profile, ADamagedSettingsCheckRestoresTheDefaults) {
    Restart();
    FillProfile();
    bb_uzar_Save();
    const Snapshot saved = Snapshot::Take();
    std::vector<std::string> fields = Fields(Stored());
    // Field 4 holds setting slot 3. Changing it fails the settings check. The test expects slot 3
    // to load as written while only the six listed slots return to their defaults.
    fields[1 + 3] = "12345";
    Store(Join(fields));
    Restart();
    const int defaulted[][2] = {{setMusicVolume, 7}, {setEffectVolume, 7}, {setInvertLeftY, 1},
                                {setInvertRightY, 1}, {setOverscan, 0},    {setFrameRate, 0}};
    for (auto [slot, value] : defaulted) EXPECT_EQ(bb_uzar_UZAR_Set[slot], value) << slot;
    EXPECT_EQ(bb_uzar_UZAR_Set[3], 12345);
    // Every slot outside slot 3 and the six defaulted ones must still carry its saved value.
    for (int slot = 0; slot <= 200; ++slot) {
        bool reverted = slot == 3;
        for (auto [d, v] : defaulted) reverted |= d == slot;
        if (!reverted) { EXPECT_EQ(bb_uzar_UZAR_Set[slot], saved.settings[slot]) << slot; }
    }
    // The rest of the record is still read.
    EXPECT_EQ(Snapshot::Take().name, saved.name);
    EXPECT_EQ(Snapshot::Take().scores, saved.scores);
}

// The record is stamped with game 514 and loaded under 513. Only the stamp slot keeps 514.
// Settings fall back to defaults, a new identity is made, every score is 0, and screenshot mode
// stays off.
TEST_F(Profile, ARecordOfAnotherGameLoadsNothingMore) {
    Restart();
    FillProfile();
    bb_uzar_UZAR_Set[setScreenshot] = 1;
    bb_uzar_UZAR_GameNum = 514;
    bb_uzar_Save();
    Restart();
    EXPECT_EQ(bb_uzar_UZAR_Set[setScreenshot], 0);
    EXPECT_EQ(bb_uzar_UZAR_Set[setGameStamp], 514);
    EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 7);
    EXPECT_EQ(bb_uzar_UZAR_Set[setFrameRate], 0);
    EXPECT_EQ(bb_uzar_MyName().ToUtf8(), "Enter Name   ");
    EXPECT_EQ(bb_uzar_MyUserID().ToUtf8().substr(0, 8), Today());
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(bb_uzar_UZAR_Score[i], 0) << i;
    EXPECT_EQ(bb_uzar_UZAR_ScreenshotMode, 0);
}

TEST_F(Profile, AWrongHeaderOrNoRecordLeavesTheDefaults) {
    // These cover an empty store, non-record text, an older header, a header alone, a header with
    // no fields, and a header in the wrong case. Each must leave the defaults and a new identity.
    const char *records[] = {"", "garbage", "UZAR_v1.0|7|7|", "UZAR_v2.0", "UZAR_v2.0|", "uzar_v2.0|3|3|"};
    for (const char *record : records) {
        SCOPED_TRACE(record);
        Store(record);
        Restart();
        EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 7);
        EXPECT_EQ(bb_uzar_UZAR_Set[setInvertRightY], 1);
        EXPECT_EQ(bb_uzar_MyName().ToUtf8(), "Enter Name   ");
        EXPECT_EQ(bb_uzar_MyUserID().ToUtf8().substr(0, 8), Today());
    }
}

TEST_F(Profile, ARecordCutShortLoadsWhatItHolds) {
    Restart();
    FillProfile();
    bb_uzar_Save();
    const Snapshot saved = Snapshot::Take();
    const std::vector<std::string> whole = Fields(Stored());
    // Cut after field 150: settings 0..149 only; after the middle of group 3
    // of the scores (its check missing): 3 whole groups and 10 more scores.
    struct Case {
        int lastField;
        int settings, scores;
        bool identity;
    };
    // Cutting at field 150 keeps setting slots 0 to 149. Cutting at ScoreField(105) keeps scores 0
    // to 105: 3 whole groups of 32 plus 10 scores of group 3, which lacks its check and still
    // loads. Cutting at the identity check keeps everything but the scores.
    const Case cases[] = {{150, 150, 0, false}, {ScoreField(105), 201, 106, true}, {fieldIdentityCheck, 201, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastField);
        Store(Join(std::vector<std::string>(whole.begin(), whole.begin() + c.lastField + 1)));
        Restart();
        for (int slot = 0; slot < c.settings; ++slot) {
            // Slot 23 is never kept.
            ASSERT_EQ(bb_uzar_UZAR_Set[slot], slot == setScreenshot ? 0 : saved.settings[slot]) << slot;
        }
        // Beyond the cut: start values (the defaulted slots all lie before it).
        for (int slot = c.settings; slot <= 200; ++slot) ASSERT_EQ(bb_uzar_UZAR_Set[slot], 0) << slot;
        // The name comes back only when the identity fields survived the cut.
        EXPECT_EQ(bb_uzar_MyName().ToUtf8(), c.identity ? "Plimwick Play" : "Enter Name   ");
        if (c.identity) { EXPECT_EQ(bb_uzar_UZAR_UserIDB, saved.idB); }
        for (int i = 0; i < 10000; ++i) ASSERT_EQ(bb_uzar_UZAR_Score[i], i < c.scores ? saved.scores[i] : 0) << i;
    }
}

TEST_F(Profile, DisplaySettingsAreSettledOnLoad) {
    struct Case {
        int console;
        int overscan, frameRate, screenshot;
        int overscanAfter, frameRateAfter;
    };
    // Off the console, overscan always settles to 0. On it, overscan is held to 0 to 10 (14
    // becomes 10, -1 becomes 0). Frame rate becomes 1 when positive (1 and 5) and 0 otherwise (0
    // and -2).
    const Case cases[] = {
        {0, 0, 1, 1, 0, 1},   {0, 7, 0, 1, 0, 0},   {0, -3, 5, 0, 0, 1}, {0, 0, -2, -9, 0, 0},
        {1, 7, 1, 1, 7, 1},   {1, 14, 0, 0, 10, 0}, {1, -1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.console << " " << c.overscan << " " << c.frameRate << " " << c.screenshot);
        bb_uzar_InitState();
        bb_uzar_UZAR_GameNum = 513;
        bb_uzar_isOuya = c.console;
        // A nonzero first half keeps the stored identity, unlike the first-half-0 case below, so
        // the ID check at the end holds.
        bb_uzar_UZAR_UserIDA = 20240101;
        bb_uzar_UZAR_Set[setOverscan] = c.overscan;
        bb_uzar_UZAR_Set[setFrameRate] = c.frameRate;
        bb_uzar_UZAR_Set[setScreenshot] = c.screenshot;
        bb_uzar_Save();
        bb_uzar_InitState();
        bb_uzar_UZAR_GameNum = 513;
        bb_uzar_isOuya = c.console;
        // Set before the load to show that the load clears screenshot mode as well as the stored
        // slot.
        bb_uzar_UZAR_ScreenshotMode = 1;
        bb_uzar_Load();
        EXPECT_EQ(bb_uzar_UZAR_Set[setOverscan], c.overscanAfter);
        EXPECT_EQ(bb_uzar_UZAR_Set[setFrameRate], c.frameRateAfter);
        EXPECT_EQ(bb_uzar_UZAR_DebugMode, c.frameRateAfter);
        EXPECT_EQ(bb_uzar_UZAR_Set[setScreenshot], 0);
        EXPECT_EQ(bb_uzar_UZAR_ScreenshotMode, 0);
        EXPECT_EQ(bb_uzar_UZAR_UserIDA, 20240101);
    }
}

TEST_F(Profile, ADamagedIdentityIsReplacedWhole) {
    Restart();
    FillProfile();
    bb_uzar_UZAR_UserIDA = 20200101;
    bb_uzar_UZAR_UserIDB = 123456789;
    bb_uzar_Save();
    std::vector<std::string> fields = Fields(Stored());
    // Changing the second half by one breaks the identity check. Name slots 4 to 15 are cleared,
    // leaving a stored "Name" that displays as "Enter Name". A new ID is dated today, with a time
    // part of at most 235959999.
    fields[fieldUserIDB] = "123456788";
    Store(Join(fields));
    Restart();
    EXPECT_EQ(bb_uzar_MyName().ToUtf8(), "Enter Name   ");
    for (int slot = 4; slot < 16; ++slot) EXPECT_EQ(bb_uzar_UZAR_Username[slot], 0) << slot;
    EXPECT_EQ(bb_uzar_MyUserID().ToUtf8().substr(0, 8), Today());
    EXPECT_LE(bb_uzar_UZAR_UserIDB, 235959999);
    EXPECT_EQ(bb_uzar_UZAR_Score[77], (77 * 7919) % 100000 + 1);  // the scores still load
}

TEST_F(Profile, AStoredFirstHalfOf0GivesAFreshTimeOfDay) {
    // With a correct check, an ID whose first half is 0 is made new; the
    // second half becomes a time of day whatever it held, even the largest
    // int, instead of being added to.
    for (int storedB : {0, 99, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(storedB);
        Restart();
        SetName("Kept it");
        bb_uzar_UZAR_UserIDA = 0;
        bb_uzar_UZAR_UserIDB = storedB;
        bb_uzar_Save();
        Restart();
        EXPECT_EQ(bb_uzar_MyUserID().ToUtf8().substr(0, 8), Today());
        EXPECT_GE(bb_uzar_UZAR_UserIDB, 0);
        EXPECT_LE(bb_uzar_UZAR_UserIDB, 235959999);
        EXPECT_EQ(bb_uzar_MyName().ToUtf8(), "Name it      ");  // slots 4 on are kept
    }
}

TEST_F(Profile, TheDisplayNameAndThePlayerID) {
    struct NameCase {
        std::string stored;
        std::string shown;
    };
    // The shown name is always 13 characters, padded with spaces or cut. Only a stored name of
    // exactly "Name" shows as "Enter Name"; "Name!" shows as it is.
    const NameCase names[] = {
        {"Name", "Enter Name   "},
        {"Bob", "Bob          "},
        {"Name!", "Name!        "},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLM"},
    };
    for (const NameCase &c : names) {
        SetName(c.stored);
        EXPECT_EQ(bb_uzar_MyName().ToUtf8(), c.shown);
    }
    // A slot no character has keeps the low 16 bits of its code.
    SetName("A");
    // Each shown character is the slot value plus 32. So 0xE9 - 32 shows as 0xE9, and INT_MAX plus
    // 32 wraps to 0x8000001F, whose low 16 bits are 0x001F.
    bb_uzar_UZAR_Username[1] = INT_MAX;
    bb_uzar_UZAR_Username[2] = 0xE9 - 32;
    const String odd = bb_uzar_MyName();
    ASSERT_EQ(odd.Length(), 13);
    EXPECT_EQ(odd[1], 0x001F);
    EXPECT_EQ(odd[2], 0xE9);

    struct IdCase {
        int a, b;
        const char *id;
    };
    // The first half is printed in 8 characters and the second in 9. Each is left-padded with
    // zeros or cut to its last digits, so 123456789 becomes "23456789". Zeros go before a minus
    // sign, so -5 becomes "000000-5".
    const IdCase ids[] = {
        {20240305, 90702041, "20240305090702041"},
        {5, 7, "00000005000000007"},
        {-5, -7, "000000-50000000-7"},
        {123456789, 1234567890, "23456789234567890"},
        {0, 0, "00000000000000000"},
    };
    for (const IdCase &c : ids) {
        bb_uzar_UZAR_UserIDA = c.a;
        bb_uzar_UZAR_UserIDB = c.b;
        EXPECT_EQ(bb_uzar_MyUserID().ToUtf8(), c.id);
    }
}

TEST_F(Profile, ANewUserIsNamedNameAndStampedWithTheDate) {
    SetName("Somebody Else");
    bb_uzar_UZAR_UserIDB = 5;
    game_.now = 4242;
    // NewUser seeds the generator from the clock (4242). It writes "Name" over slots 0 to 3 only,
    // so "Somebody Else" becomes "Namebody Else", and dates the first half today.
    bb_uzar_NewUser();
    EXPECT_EQ(bb_uzar_UZAR_Seed, 4242);
    EXPECT_EQ(bb_uzar_MyName().ToUtf8(), "Namebody Else");
    EXPECT_EQ(bb_uzar_MyUserID().ToUtf8().substr(0, 8), Today());
    // The random part is the first number drawn after the clock seeding.
    const int r = static_cast<int>(bb_uzar_UZAR_UserIDB % 1000);
    // Reseeding with the same clock value replays the draw. Its value times 999.99, truncated,
    // must match the last three digits of the second half.
    bb_uzar_SeedRnd(4242);
    EXPECT_EQ(r, static_cast<int>(bb_random_Rnd() * 999.99f));
}

}  // namespace
