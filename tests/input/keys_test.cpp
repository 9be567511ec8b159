#include <gtest/gtest.h>

#include <map>

#include "engine/input/keys.h"

namespace {

// The library's key values (GLFW 3) and the codes the program gives them,
// written out from the key list, not from the translation table.
std::map<int, int> ExpectedKeys() {
    std::map<int, int> m = {
        {32, 32},   {34, 222},  {39, 222},  {44, 188},  {45, 189},  {46, 190},  {47, 191},  {59, 186},
        {61, 187},  {91, 219},  {92, 220},  {93, 221},  {96, 192},  {126, 192}, {256, 27},  {257, 13},
        {258, 9},   {259, 8},   {260, 45},  {261, 46},  {262, 39},  {263, 37},  {264, 40},  {265, 38},
        {266, 33},  {267, 34},  {268, 36},  {269, 35},  {330, 110}, {331, 111}, {332, 106}, {333, 109},
        {334, 107}, {340, 16},  {341, 17},  {344, 16},  {345, 17},
    };
    for (int k = '0'; k <= '9'; ++k) m[k] = k;
    for (int k = 'A'; k <= 'Z'; ++k) m[k] = k;
    for (int f = 0; f < 12; ++f) m[290 + f] = 112 + f;
    for (int n = 0; n < 10; ++n) m[320 + n] = 96 + n;
    return m;
}

TEST(KeyTranslation, MapsEveryLibraryKeyAndIgnoresTheRest) {
    const std::map<int, int> expected = ExpectedKeys();
    for (int key = -2; key <= 400; ++key) {
        auto it = expected.find(key);
        EXPECT_EQ(bbTransKey(key), it == expected.end() ? 0 : it->second) << "library key " << key;
    }
    // Named keys the program does without: keypad enter and equal, alt,
    // super, menu, locks, print screen, pause, F13 up, the world keys.
    for (int key : {335, 336, 342, 343, 346, 347, 348, 280, 281, 282, 283, 284, 302, 314, 161, 162})
        EXPECT_EQ(bbTransKey(key), 0) << key;
    EXPECT_EQ(bbTransKey(1 << 20), 0);
}

TEST(KeyTranslation, CharactersTypedByKeys) {
    std::map<int, int> expected = {{8, 8}, {9, 9}, {13, 13}, {27, 27}, {45, 65536 + 45}, {46, 127}};
    for (int code = 33; code <= 40; ++code) expected[code] = 65536 + code;
    for (int code = -1; code <= 600; ++code) {
        auto it = expected.find(code);
        EXPECT_EQ(bbKeyToChar(code), it == expected.end() ? 0 : it->second) << "key code " << code;
    }
}

struct Pad {
    Array<float> x = Array<float>(2), y = Array<float>(2), z = Array<float>(2);
    Array<bool> buttons = Array<bool>(32);
    void Map(const std::vector<float> &axes, const std::vector<unsigned char> &pressed) {
        bbMapController(axes.data(), static_cast<int>(axes.size()), pressed.data(),
                        static_cast<int>(pressed.size()), x, y, z, buttons);
    }
    // Output buttons that are down, lowest first.
    std::vector<int> Down() const {
        std::vector<int> down;
        for (int b = 0; b < 32; ++b)
            if (buttons[b]) down.push_back(b);
        return down;
    }
};

// Output button b when only source button s is pressed, for each layout.
struct ButtonCase {
    int source;
    std::vector<int> outputs;
};

TEST(ControllerMapping, FiveAxesAndFourteenButtonsUseTheFirstLayout) {
    Pad pad;
    pad.Map({0.25f, 0.5f, 0.75f, -0.125f, 0.375f}, std::vector<unsigned char>(14, 0));
    EXPECT_FLOAT_EQ(pad.x[0], 0.25f);
    EXPECT_FLOAT_EQ(pad.y[0], -0.5f);    // left stick vertical negated
    EXPECT_FLOAT_EQ(pad.z[0], 0.75f);    // left trigger: axis 2
    EXPECT_FLOAT_EQ(pad.x[1], 0.375f);   // right stick horizontal: axis 4
    EXPECT_FLOAT_EQ(pad.y[1], 0.125f);   // right stick vertical: axis 3 negated
    EXPECT_FLOAT_EQ(pad.z[1], -0.75f);   // right trigger: the other sign of axis 2
    EXPECT_TRUE(pad.Down().empty());

    const ButtonCase cases[] = {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3}}, {4, {4}},  {5, {5}},   {6, {6}},
                                {7, {7}}, {8, {12}}, {9, {13}}, {10, {9}}, {11, {10}}, {12, {11}}, {13, {8}}};
    for (const ButtonCase &c : cases) {
        std::vector<unsigned char> pressed(14, 0);
        pressed[static_cast<std::size_t>(c.source)] = 1;
        pad.Map(std::vector<float>(5, 0.0f), pressed);
        EXPECT_EQ(pad.Down(), c.outputs) << "source button " << c.source;
    }
}

TEST(ControllerMapping, EveryOtherControllerUsesTheSecondLayout) {
    Pad pad;
    std::vector<unsigned char> pressed(16, 0);
    pressed[6] = 1;  // left trigger as a button
    pad.Map({0.25f, 0.5f, 0.75f, -0.125f, 0.375f, 0.875f}, pressed);
    EXPECT_FLOAT_EQ(pad.x[0], 0.25f);
    EXPECT_FLOAT_EQ(pad.y[0], 0.5f);     // not negated in this layout
    EXPECT_FLOAT_EQ(pad.z[0], 1.0f);
    EXPECT_FLOAT_EQ(pad.x[1], 0.75f);
    EXPECT_FLOAT_EQ(pad.y[1], 0.125f);
    EXPECT_FLOAT_EQ(pad.z[1], 0.0f);
    EXPECT_TRUE(pad.Down().empty()) << "trigger buttons are not output buttons";

    const ButtonCase cases[] = {{0, {2}},  {1, {0}},  {2, {1}},   {3, {3}},   {4, {4}},   {5, {5}},   {6, {}},  {7, {}},
                                {8, {6}},  {9, {7}},  {10, {12}}, {11, {13}}, {12, {9}},  {13, {10}}, {14, {11}},
                                {15, {8}}};
    for (const ButtonCase &c : cases) {
        std::vector<unsigned char> all(16, 0);
        all[static_cast<std::size_t>(c.source)] = 1;
        pad.Map(std::vector<float>(6, 0.0f), all);
        EXPECT_EQ(pad.Down(), c.outputs) << "source button " << c.source;
    }
    pressed.assign(16, 0);
    pressed[7] = 1;
    pad.Map(std::vector<float>(6, 0.0f), pressed);
    EXPECT_FLOAT_EQ(pad.z[1], 1.0f);
}

TEST(ControllerMapping, SourcesBeyondWhatTheControllerReportsReadAsIdle) {
    Pad pad;
    // Five axes but fifteen buttons: second layout; it reads axis 3 and
    // buttons up to 15, of which this controller has fewer.
    std::vector<unsigned char> pressed(15, 1);
    pad.Map({0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, pressed);
    EXPECT_FLOAT_EQ(pad.y[1], -0.5f);
    EXPECT_FALSE(pad.buttons[8]) << "source button 15 does not exist";
    EXPECT_TRUE(pad.buttons[0]);

    // A controller with two axes and three buttons.
    pad.Map({-1.0f, 1.0f}, {1, 1, 1});
    EXPECT_FLOAT_EQ(pad.x[0], -1.0f);
    EXPECT_FLOAT_EQ(pad.y[0], 1.0f);
    EXPECT_FLOAT_EQ(pad.x[1], 0.0f);
    EXPECT_FLOAT_EQ(pad.y[1], 0.0f);
    EXPECT_FLOAT_EQ(pad.z[0], 0.0f);
    EXPECT_EQ(pad.Down(), (std::vector<int>{0, 1, 2}));

    // Each poll starts from nothing: what the last one set is cleared.
    pad.Map({}, {});
    EXPECT_TRUE(pad.Down().empty());
    EXPECT_FLOAT_EQ(pad.x[0], 0.0f);
}

}  // namespace
