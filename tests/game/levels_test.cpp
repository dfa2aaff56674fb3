// The profile, the level text and the board builder: cell positions, the worm's lists, the
// registry, replays, analytics, the hint guide, the gem counter and bad input.
#include <cstdio>

#include "levels/data_map_json.h"
#include "tests/game/game_fixture.h"
#include "wriggle_solver/model.h"

namespace {

using platform::Vec2;

// The statics are dirtied before the fixture exists, so a load that merely skipped absent keys
// would leave 7 gems behind and fail. The fixture has to overwrite them with the defaults of an
// empty store.
TEST(Profile, EmptyStoreLoadsFirstLaunchState) {
    InfoPlayer::GemPlayer = 7;
    InfoPlayer::ProcessSkin = 3;
    GameFixture g(LevelText({LevelRecord({"aH", "##"})}));
    EXPECT_EQ(InfoPlayer::GemPlayer, 0);
    EXPECT_EQ(InfoPlayer::LevelPlayer, 0);
    EXPECT_EQ(InfoPlayer::LevelNow, 0);
    EXPECT_EQ(InfoPlayer::SkinPlayer, 0);
    EXPECT_EQ(InfoPlayer::idSkinProcess, 0);
    EXPECT_EQ(InfoPlayer::ProcessSkin, 0.0f);
    // The key is the name with the number appended, without separator or padding. Stored progress
    // depends on this exact spelling.
    EXPECT_EQ(InfoPlayer::Key("VideoSkin", 12), "VideoSkin12");
    EXPECT_EQ(InfoPlayer::Key("StartLevel", 0), "StartLevel0");
}

// With s as the brick size, a cell's centre is s + x * s - width * s / 2. Width 5 puts column 0 at
// -1.5s and column 4 at 2.5s; width 6 gives -2s and 3s. The board has two rows, hence 2 * s in the
// vertical term, which puts row 0 at 0.
TEST(ParseVectorMath, CellsCentreTheBoardExactlyForOddAndEvenWidths) {
    for (int w : {5, 6}) {
        std::string row(static_cast<size_t>(w - 2), '.');
        GameFixture g(LevelText({LevelRecord({"aH" + row, std::string(static_cast<size_t>(w), '#')})}));
        MapManager& m = g.Map();
        float s = m.sizeBrick;
        Vec2 first = m.ParseVector(0, 0);
        // Written in the same order of operations as the formula under test, so that an exact
        // float comparison can hold. The last column below is computed another way and gets a
        // tolerance.
        EXPECT_EQ(first.x, s + (0 * s - (static_cast<float>(w) * s) * 0.5f));
        EXPECT_EQ(first.y, s + (0 * s - (2 * s) * 0.5f));
        for (int x = 0; x + 1 < w; ++x)
            EXPECT_EQ((m.ParseVector(static_cast<float>(x), 0) + Vec2{s, 0}),
                      m.ParseVector(static_cast<float>(x + 1), 0));
        EXPECT_EQ((m.ParseVector(0, 0) + Vec2{0, s}), m.ParseVector(0, 1));
        EXPECT_FLOAT_EQ(m.ParseVector(static_cast<float>(w - 1), 0).x, s * static_cast<float>(w) / 2);
    }
}

// Code 5 is the head and code 6 a body part. The records come as body (1,1), head (2,1), body
// (0,1): the list grows from {1} to {2,1} by inserting the head in front, then to {2,1,0} by
// appending. Body parts must therefore be listed from the neck to the tail.
TEST(Builder, HeadInsertedInFrontBodyInListedOrder) {
    GameFixture g(R"([{"id":1,"width":3,"height":2,"bricks":[
        {"x":1,"y":1,"id":6},{"x":2,"y":1,"id":5},{"x":0,"y":1,"id":6},
        {"x":0,"y":0,"id":1},{"x":1,"y":0,"id":1},{"x":2,"y":0,"id":1}],"hints":[]}])");
    EXPECT_EQ(g.WormCells(), (Cells{{2, 1}, {1, 1}, {0, 1}}));
    EXPECT_EQ(g.Worm().listPartWorm.size(), 3u);
    // Object i and stored position i describe the same segment, and the positions are local to the
    // board.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g.Worm().listPartWorm[i]->gameObject().LocalPosition().xy(), g.Worm().listPosPartWorm[i]);
    EXPECT_EQ(g.Worm().dir, (Vec2{g.Map().sizeBrick, 0}));  // from the neck to the head, in board units
}

// Two heads are not refused: (1,1) is placed first, then (2,1) goes in front of it and (1,1)
// becomes the neck.
TEST(Builder, LaterHeadGoesInFront) {
    GameFixture g(R"([{"id":1,"width":4,"height":2,"bricks":[
        {"x":1,"y":1,"id":5},{"x":2,"y":1,"id":5},{"x":0,"y":1,"id":6},
        {"x":0,"y":0,"id":1},{"x":1,"y":0,"id":1},{"x":2,"y":0,"id":1}],"hints":[]}])");
    EXPECT_EQ(g.WormCells(), (Cells{{2, 1}, {1, 1}, {0, 1}}));
}

TEST(Builder, UnknownCodesBuildNothingAndRegistryPairsStayParallel) {
    // The first code past the table's kinds, whatever they are.
    const std::string unknown = std::to_string(rules::kBrickCount + 1);
    GameFixture g(R"([{"id":1,"width":6,"height":3,"bricks":[
        {"x":1,"y":1,"id":5},{"x":0,"y":1,"id":6},{"x":3,"y":1,"id":0},{"x":4,"y":1,"id":)" +
                  unknown + R"(},
        {"x":2,"y":2,"id":2},{"x":4,"y":2,"id":4},{"x":5,"y":2,"id":2},{"x":3,"y":2,"id":4},
        {"x":0,"y":0,"id":1},{"x":1,"y":0,"id":1},{"x":2,"y":0,"id":3},{"x":3,"y":0,"id":7},{"x":5,"y":1,"id":8}],
        "hints":[]}])");
    MapManager& m = g.Map();
    // Thirteen bricks are listed; code 0 and the code past the table build nothing, which leaves
    // 11. Destroyed children are skipped because they can still hang under the board.
    int built = 0;
    // The worm's drawn body is the board's as well, but no brick of the level.
    for (auto& ch : m.GamePlay->Children()) built += ch->IsDestroyed() || ch->name == "wormBody" ? 0 : 1;
    EXPECT_EQ(built, 11);
    // An object list and its position list are joined by index alone, so equal sizes are not
    // enough: the loops below also compare entry by entry. Codes 2 and 4 alternate in the top row
    // to mix the order in which the lists are filled.
    ASSERT_EQ(m.listStone.size(), m.listPosStone.size());
    ASSERT_EQ(m.transformApple.size(), m.posApple.size());
    for (size_t i = 0; i < m.listStone.size(); ++i)
        EXPECT_EQ(m.listStone[i]->gameObject().LocalPosition().xy(), m.listPosStone[i]);
    for (size_t i = 0; i < m.posApple.size(); ++i)
        EXPECT_EQ(m.transformApple[i]->LocalPosition().xy(), m.posApple[i]);
    EXPECT_EQ(g.StoneCells(), (Cells{{2, 2}, {5, 2}}));
    EXPECT_EQ(m.listPosThorn.size(), 1u);
    EXPECT_EQ(m.listPosGear.size(), 1u);
    EXPECT_EQ(m.listVectorMap.size(), 2u);
    EXPECT_EQ(m.checkStoneMoveDown.Size(), 2u);
    ASSERT_TRUE(m.finishGame);
}

// The rebuild must empty the lists itself, without waiting for the old objects to go. Otherwise
// the single stone would be counted twice and the two-part worm would have four parts.
TEST(Builder, RebuildLeavesNoObjectOfThePreviousBoardInTheRegistry) {
    GameFixture g(LevelText({LevelRecord({"aHo.@", "#####"})}));
    // Kept for comparing addresses only; it must not be dereferenced after the rebuild.
    auto* oldStone = g.Map().listStone[0].get();
    g.Map().CreateFromData();  // in the same frame: the old objects are still being removed
    EXPECT_EQ(g.Map().listStone.size(), 1u);
    EXPECT_NE(g.Map().listStone[0].get(), oldStone);
    EXPECT_EQ(g.Map().checkStoneMoveDown.Size(), 1u);
    EXPECT_EQ(g.Worm().listPartWorm.size(), 2u);
}

// Right after a build the board's root is still displaced sideways, so tests that need the settled
// place must let time pass first. Cell positions are local to the root and do not change with the
// slide.
TEST(Builder, BoardSlidesInFromItsLaidOutPlace) {
    GameFixture g(LevelText({LevelRecord({"aH", "##"})}));
    g.Map().CreateFromData();
    platform::GameObject* root = g.Map().GamePlay.get();
    EXPECT_NE(root->LocalPosition().x, 0);
    g.Seconds(0.5f);
    EXPECT_EQ(root->LocalPosition(), (platform::Vec3{0, 0, 0}));
    // The marker's parent has to come to rest at zero too, since the hint tests read the marker's
    // local position as a board cell.
    EXPECT_EQ(g.Map().imgItemHint->Parent()->LocalPosition(), (platform::Vec3{0, 0, 0}));
}

// The ad request comes with each tap, while the rebuild is held back for a while after the last
// one. The second tap, 20 frames later, adds a request but no build; the third, a second later,
// builds again.
TEST(Replay, TwiceWithinASecondRebuildsOnceButAsksTwoInterstitials) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    g.Play("R");
    // Counts are taken after the move, so the fixture's own first build does not enter the
    // differences.
    int builds = g.Map().BuildCount();
    int asked = ManagerAds::ins->interstitialRequests;
    g.Tap("BtnReplayInGame");
    g.Frames(20);
    g.Tap("BtnReplayInGame");
    EXPECT_EQ(g.Map().BuildCount(), builds + 1);
    EXPECT_EQ(ManagerAds::ins->interstitialRequests, asked + 2);
    // The move had taken the head to (2,1); being back at (1,1) shows that the tap really
    // restarted the board.
    EXPECT_EQ(g.WormCells()[0], (Cell{1, 1}));
    g.Seconds(1);
    g.Tap("BtnReplayInGame");
    EXPECT_EQ(g.Map().BuildCount(), builds + 2);
}

// A stored flag per level decides between the two event names. The event counts levels from one
// and the flag's key from zero, so index 4 gives START_LEVEL_005 and StartLevel4.
TEST(Analytics, FirstBuildStartsLaterBuildsPlay) {
    std::vector<std::string> recs(6, LevelRecord({"aH", "##"}));
    GameFixture g(LevelText(recs), {{"LevelNow", 4}, {"LevelPlayer", 4}});
    auto events = g.analytics.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "START_LEVEL_005");
    EXPECT_TRUE(events[0].params.empty());
    EXPECT_EQ(platform::PrefStore::Current().GetInt("StartLevel4"), 1);
    // A replay builds the same level, whose flag is now set. Taking the events above also emptied
    // the list, so the one event found here belongs to the replay.
    g.Tap("BtnReplayInGame");
    events = g.analytics.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "PLAY_LEVEL_005");
}

// Three digits are a minimum width, not a limit: index 1233 is level 1234 and keeps all four. The
// table needs 1234 records for that index to lie inside it.
TEST(Analytics, LevelNumberPaddedToThreeDigits) {
    std::vector<std::string> recs(1234, LevelRecord({"aH", "##"}));
    std::string text = LevelText(recs);
    for (auto [index, name] :
         {std::pair{0, "START_LEVEL_001"}, {41, "START_LEVEL_042"}, {1233, "START_LEVEL_1234"}}) {
        GameFixture g(text, {{"LevelNow", index}, {"LevelPlayer", index}});
        auto events = g.analytics.Take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, name);
    }
}

// The list is wrapped in an object whose sole key is "Items", because the reader expects an object
// around the array. Both forms of the writer's output must read back alike.
TEST(JsonHelperRecords, ToJsonThenFromJsonRoundTrip) {
    std::vector<DataHint> hints = {{1, 2, 3}, {4, 5, 1}};
    std::string text = JsonHelper::ToJson(hints);
    auto j = nlohmann::json::parse(text);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.size(), 1u);
    EXPECT_TRUE(j.contains("Items"));
    auto back = JsonHelper::FromJson<DataHint>(JsonHelper::ToJson(hints, true));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].x, 4);
    EXPECT_EQ(back[1].d, 1);
    // A hand-made wrapper around level records is accepted as well, which is how a bare level
    // array can be given to this reader.
    auto maps = JsonHelper::FromJson<DataMap>("{\"Items\":[" + LevelRecord({"aH"}) + "," +
                                              LevelRecord({"Ha"}) + "]}");
    EXPECT_EQ(maps.size(), 2u);
}

// ---------------------------------------------------------------- bad input

TEST(BadInput, LevelTextErrorsNameThePlace) {
    // The needle is a part of the message, so wording around it may change, but the record, the
    // brick or step, and the offending value must stay named.
    struct Case {
        std::string text;
        std::string needle;
    };
    // Numbers are judged before they are narrowed to int: 10000000000 and 18446744073709551615 are
    // quoted in full instead of wrapping into range. The text with NUL bytes passes its length,
    // 10, since a plain literal would end at the first NUL. The last case has two rows of 600 '@',
    // each able to lengthen the worm by one, plus head and body: 1202 segments.
    for (auto& c :
         {Case{"[{\"id\":1,\n \"width\": }]", "line 2"}, Case{"{\"id\":1}", "not a JSON array"},
          Case{"[{\"id\":1,\"bricks\":[]}]", "record 0: no \"hints\""},
          Case{"[" + LevelRecord({"aH"}) + ",{\"hints\":[]}]", "record 1: no \"bricks\""},
          Case{"[{\"bricks\":[{\"x\":\"a\"}],\"hints\":[]}]", "record 0"},
          Case{"[{\"bricks\":[{\"x\":1e400}],\"hints\":[]}]", "number overflow parsing '1e400'"},
          Case{LevelText({LevelRecord({"aH.", "###"})}) + std::string("\0\0]garbage", 10), "line 1, column"},
          Case{"[{\"bricks\":[{\"x\":1.9}],\"hints\":[]}]",
               "record 0: brick 0: \"x\" is 1.9, not a whole number"},
          Case{"[{\"bricks\":[{\"y\":10000000000}],\"hints\":[]}]",
               "\"y\" is 10000000000, outside -1000 to 1000"},
          Case{"[{\"bricks\":[],\"hints\":[{\"d\":3000000000}]}]",
               "record 0: hint step 0: \"d\" is 3000000000"},
          Case{"[{\"width\":-1,\"bricks\":[],\"hints\":[]}]", "record 0: \"width\" is -1, outside 0 to 1000"},
          Case{"[{\"height\":18446744073709551615,\"bricks\":[],\"hints\":[]}]",
               "\"height\" is 18446744073709551615"},
          Case{"[{\"x\":" + std::string(65, '[') + std::string(65, ']') + ",\"bricks\":[],\"hints\":[]}]",
               "nested deeper than 64"},
          Case{LevelText({LevelRecord({std::string(600, '@'), std::string(600, '@'), "Ha"})}),
               "the worm can grow to 1202 segments"}}) {
        LevelTextCheck check = CheckLevelText(c.text);
        EXPECT_FALSE(check.readable) << c.text;
        EXPECT_NE(check.error.find(c.needle), std::string::npos) << check.error;
    }
}

// Editors may put a byte-order mark in front of a file: the start-up check and the builder both
// read past it, so the level that passed the check is the level that is built.
TEST(BadInput, ByteOrderMarkIsSkippedByTheCheckAndTheBuilder) {
    std::string text =
        "\xEF\xBB\xBF" + LevelText({LevelRecord({"aH.", "###"}), LevelRecord({"aH..", "####"})});
    LevelTextCheck check = CheckLevelText(text);
    ASSERT_TRUE(check.readable) << check.error;
    // Both records count, so the mark is skipped without losing the start of the array.
    EXPECT_EQ(check.records, 2);
    GameFixture g(text);
    ASSERT_EQ(g.Map().dataMaps.size(), 2u);
    EXPECT_TRUE(g.Map().isGamePlay);
    EXPECT_EQ(g.WormCells(), (Cells{{1, 1}, {0, 1}}));
}

// The check remembers the last text it read (the start and the builder read the same text), and
// only that text: another one, or the same one changed in one place, is read anew. What it read
// is what the record reader reads.
TEST(BadInput, TheCheckRemembersOnlyTheTextItRead) {
    std::string a = LevelText({LevelRecord({"aH.", "###"}), LevelRecord({"aH..", "####"})});
    std::string changed = a;
    // The quoted name and the colon take 8 characters, so the offset lands on the digit itself.
    changed[changed.find("\"width\":3") + 8] = '5';  // the same length, one digit apart
    // Dropping the closing bracket leaves a text that is a prefix of the good one and differs in
    // length alone.
    std::string broken = a.substr(0, a.size() - 1);
    struct Case {
        const std::string* text;
        bool readable;
        int firstWidth;
    };
    // The good text returns after each different one, so neither a changed width nor a failure may
    // stick to it. The last two entries are the same text in a row, the case where the remembered
    // result can be used.
    for (const Case& c : {Case{&a, true, 3}, Case{&changed, true, 5}, Case{&a, true, 3},
                          Case{&broken, false, 0}, Case{&a, true, 3}, Case{&a, true, 3}}) {
        LevelTextCheck check = CheckLevelText(*c.text);
        ASSERT_EQ(check.readable, c.readable) << *c.text;
        if (!c.readable) {
            // A refused text must not hand out the records of the text read before it.
            EXPECT_TRUE(check.maps.empty());
            continue;
        }
        ASSERT_EQ(check.maps.size(), 2u);
        EXPECT_EQ(check.maps[0].width, c.firstWidth);
        // Comparing the written form covers every field the writer puts out, not just the width.
        EXPECT_EQ(JsonHelper::ToJson(check.maps),
                  JsonHelper::ToJson(JsonHelper::FromJson<DataMap>("{\"Items\":" + *c.text + "}")));
    }
}

// Stored counters near the 32-bit limit are held where the level number and a reward cannot
// overflow, with a line each; the store keeps what it had.
TEST(BadInput, StoredCountersBeyondTheirBoundAreHeld) {
    // The lowest int is written as a difference because 2147483648 does not fit an int before the
    // minus sign is applied.
    GameFixture g(LevelText({LevelRecord({"aH.", "###"})}),
                  {{"GemPlayer", 2147483647}, {"LevelNow", 2147483647}, {"LevelPlayer", -2147483647 - 1}});
    EXPECT_EQ(InfoPlayer::GemPlayer, InfoPlayer::kMaxGems);
    EXPECT_EQ(InfoPlayer::LevelNow, InfoPlayer::kMaxLevelIndex);
    EXPECT_EQ(InfoPlayer::LevelPlayer, -InfoPlayer::kMaxLevelIndex);
    // A found match adds one, so three held counters must give exactly three lines.
    int held = 0;
    for (auto& line : platform::Log::TakeLines()) held += line.find("is beyond") != std::string::npos;
    EXPECT_EQ(held, 3);
    // Adding the largest int to a balance already at the bound must not wrap to a negative number.
    // The opposite change then stops at the negative bound, so a balance below zero is possible.
    g.Map().UpdateGem(true, 2147483647);
    EXPECT_EQ(InfoPlayer::GemPlayer, InfoPlayer::kMaxGems);
    g.Map().UpdateGem(false, 2147483647);
    EXPECT_EQ(InfoPlayer::GemPlayer, -InfoPlayer::kMaxGems);
    // Loading leaves the stored value alone, but a gem change writes the held one.
    EXPECT_EQ(platform::PrefStore::Current().GetInt("GemPlayer"), -InfoPlayer::kMaxGems);
}

// The check and the builder read the same levels: a NUL byte (where the JSON library would stop
// reading) is refused by both, so that no text passes the check and then builds nothing.
TEST(BadInput, CheckAndBuilderAgreeOnTextAfterANulByte) {
    std::string text = LevelText({LevelRecord({"aH.", "###"})}) + std::string("\0\0\0", 3);
    EXPECT_FALSE(CheckLevelText(text).readable);
    GameFixture g(text);
    EXPECT_TRUE(g.Map().dataMaps.empty());
    // The solver has its own entry for reading level text and must refuse the same input, naming
    // the cause.
    EXPECT_TRUE(solver::ReadLevelText(text).error.find("NUL byte") != std::string::npos);
}

// A text the start-up check refuses is never built, also when it reaches the builder directly.
TEST(BadInput, BuilderRefusesWhatTheCheckRefuses) {
    // The first brick is valid and the second has a fractional x. The whole text is refused, so no
    // head without a body is left on the board.
    GameFixture g("[{\"bricks\":[{\"x\":1,\"y\":1,\"id\":5},{\"x\":0.5,\"y\":1,\"id\":6}],\"hints\":[]}]");
    EXPECT_TRUE(g.Map().dataMaps.empty());
    EXPECT_TRUE(g.Worm().listPartWorm.empty());
}

// A worm needs both a head and a body part: record 1 lacks the body and record 2 the head. Such
// records leave the text readable and are listed by index, so the other levels stay playable.
TEST(BadInput, RecordWithoutWormIsReportedAndNeverBuilt) {
    std::string text =
        LevelText({LevelRecord({"aH", "##"}), LevelRecord({"H.", "##"}), LevelRecord({"a.", "##"})});
    LevelTextCheck check = CheckLevelText(text);
    EXPECT_TRUE(check.readable);
    EXPECT_EQ(check.unbuildable, (std::vector<int>{1, 2}));
    GameFixture g(text, {{"LevelNow", 1}});
    EXPECT_FALSE(g.Map().isGamePlay);
    EXPECT_TRUE(g.Worm().listPartWorm.empty());
    // The floor cells of the record are valid bricks, yet they are not built either: the refusal
    // comes before anything is placed.
    int built = 0;
    for (auto& ch : g.Map().GamePlay->Children()) built += ch->IsDestroyed() ? 0 : 1;
    EXPECT_EQ(built, 0);
}

TEST(BadInput, LevelIndexOutsideTableBuildsNearestEnd) {
    // The level built is the one reported and marked as started, and the first level's hints
    // come with it when that is the level built.
    std::string text = LevelText({LevelRecord({"aH.", "###"}), LevelRecord({"aH..", "####"})});
    struct Case {
        int stored, built;
        const char *event, *startKey;
        bool hint;
    };
    // With two records the valid indices are 0 and 1, so 7 becomes 1 and -3 becomes 0.
    for (auto c : {Case{7, 1, "START_LEVEL_002", "StartLevel1", false},
                   Case{-3, 0, "START_LEVEL_001", "StartLevel0", true}}) {
        SCOPED_TRACE("LevelNow " + std::to_string(c.stored));
        GameFixture g(text, {{"LevelNow", c.stored}});
        int stored = c.stored;
        EXPECT_EQ(g.Map().CurrentMapIndex(), c.built);
        EXPECT_TRUE(g.Map().isGamePlay);
        // The nearest index is used for building only; the stored one is not rewritten.
        EXPECT_EQ(platform::PrefStore::Current().GetInt("LevelNow"), stored);
        auto events = g.analytics.Take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, c.event);
        EXPECT_EQ(platform::PrefStore::Current().GetInt(c.startKey), 1);
        // A flag under the raw index would mark a level that does not exist as started.
        EXPECT_FALSE(platform::PrefStore::Current().HasKey("StartLevel" + std::to_string(c.stored)));
        EXPECT_EQ(g.Map().isHint, c.hint);
        bool logged = false;
        for (auto& line : platform::Log::TakeLines())
            logged |= line.find("outside the level table") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// ---------------------------------------------------------------- hints

const std::string kHinted =
    LevelRecord({"aH...", "#####"}, R"([{"x":2,"y":1,"d":3},{"x":3,"y":1,"d":3},{"x":4,"y":1,"d":1}])");

// The head starts at (1,1), and the marker stands on the cell it should enter next. The counter is
// already 1 because it counts the steps shown, step 0 included.
TEST(Hints, FirstLevelShowsStepZeroAtBuild) {
    GameFixture g(LevelText({kHinted}));
    platform::GameObject* marker = g.Map().imgItemHint.get();
    EXPECT_TRUE(marker->ActiveSelf());
    EXPECT_EQ(g.ToCell(marker->LocalPosition().xy()), (Cell{2, 1}));
    EXPECT_EQ(marker->LocalEuler().z, 0);
    EXPECT_EQ(g.Map().countHint, 1);
}

// Moving right enters (2,1), the cell of step 0, and the marker goes on to (3,1). Moving up then
// enters (2,2) instead, which ends the guide; later moves do not bring it back, only a new build
// does.
TEST(Hints, CorrectMovesWalkTheStepsAWrongOneSwitchesOff) {
    GameFixture g(LevelText({kHinted}));
    platform::GameObject* marker = g.Map().imgItemHint.get();
    g.Play("R");
    EXPECT_EQ(g.ToCell(marker->LocalPosition().xy()), (Cell{3, 1}));
    g.Play("U");  // step 1 said right
    EXPECT_FALSE(g.Map().isHint);
    EXPECT_FALSE(marker->ActiveSelf());
    g.Play("R");
    EXPECT_FALSE(marker->ActiveSelf());
    g.Tap("BtnReplayInGame");  // level index 0: the guide is on again, from its first step
    EXPECT_TRUE(g.Map().isHint);
    EXPECT_TRUE(marker->ActiveSelf());
    EXPECT_EQ(g.ToCell(marker->LocalPosition().xy()), (Cell{2, 1}));
}

// Two moves right bring up the third and last step. The move up enters (3,2), not that step's cell
// (4,1), yet the guide stays on: once every step has been shown, a move just hides the marker.
TEST(Hints, MoveAfterTheLastShownStepHidesMarkerWithoutComparing) {
    GameFixture g(LevelText({kHinted}));
    platform::GameObject* marker = g.Map().imgItemHint.get();
    g.Play("RR");
    EXPECT_EQ(g.ToCell(marker->LocalPosition().xy()), (Cell{4, 1}));
    EXPECT_EQ(marker->LocalEuler().z, 90);
    g.Play("U");
    EXPECT_TRUE(g.Map().isHint);
    EXPECT_FALSE(marker->ActiveSelf());
}

// The codes 1, 2, 3 and 4 turn the marker to 90, 270, 0 and 180 degrees; 7 leaves the 180 of the
// step before. The codes disagree with the moves made here, and the guide still goes on, since a
// move is matched by the cell it reaches and not by the code.
TEST(Hints, MarkerCodesTurnTheMarkerAndAnUnknownOneKeepsItsTurn) {
    // Steps along a walk to the right whose codes are 1, 2, 3, 4 and then one that names no move.
    GameFixture g(LevelText({LevelRecord(
        {"aH.....", "#######"},
        R"([{"x":2,"y":1,"d":1},{"x":3,"y":1,"d":2},{"x":4,"y":1,"d":3},{"x":5,"y":1,"d":4},{"x":6,"y":1,"d":7}])")}));
    platform::GameObject* marker = g.Map().imgItemHint.get();
    // The first step is shown by the build itself, so its turn is read before any move; the four
    // moves then supply the other four.
    std::vector<float> turns = {marker->LocalEuler().z};
    for (int i = 0; i < 4; ++i) {
        g.Play("R");
        ASSERT_TRUE(marker->ActiveSelf());
        turns.push_back(marker->LocalEuler().z);
    }
    EXPECT_EQ(turns, (std::vector<float>{90, 270, 0, 180, 180}));
}

// The guide being on does not mean that a marker is visible: with no steps there is nothing to
// show.
TEST(Hints, EmptyHintListShowsNoMarker) {
    GameFixture g(LevelText({LevelRecord({"aH..", "####"})}));
    EXPECT_TRUE(g.Map().isHint);
    EXPECT_FALSE(g.Map().imgItemHint->ActiveSelf());
}

// Level index 1 starts without the guide. Asking for a hint must neither switch it on nor restart
// the board when no video can be played, or the player would lose the attempt for nothing.
TEST(Hints, VideoNotAvailableLeavesLevelUnchanged) {
    std::vector<std::string> recs = {kHinted, kHinted};
    GameFixture g(LevelText(recs), {{"LevelNow", 1}, {"LevelPlayer", 1}});
    EXPECT_FALSE(g.Map().isHint);
    int builds = g.Map().BuildCount();
    g.Tap("EventHintGame");
    EXPECT_FALSE(g.Map().isHint);
    EXPECT_EQ(g.Map().BuildCount(), builds);
}

// ---------------------------------------------------------------- gems

TEST(Gems, CountUpCoversATenthOfTheRestEachFrame) {
    // The exact value keeps its fraction and only the label is rounded: 100 + 3 is 103, then a
    // tenth of 27 gives 105.7, shown as 106, then 108.13, shown as 108.
    GameFixture g(LevelText({LevelRecord({"aH", "##"})}), {{"GemPlayer", 100}});
    EXPECT_EQ(g.Map().txtGemGame->text, "100");
    g.Map().UpdateGem(true, 30);
    // The store gets the new balance at once; the counting is for the label alone.
    EXPECT_EQ(platform::PrefStore::Current().GetInt("GemPlayer"), 130);
    std::vector<std::string> shown = {g.Map().txtGemGame->text};
    // The first step is taken inside the update, before a frame passes, so counting starts at one.
    // The bound of 100 ends the loop if the label never arrives.
    int steps = 1;
    while (g.Map().txtGemGame->text != "130" && steps < 100) {
        g.Frames(1);
        shown.push_back(g.Map().txtGemGame->text);
        ++steps;
    }
    std::vector<std::string> head(shown.begin(), shown.begin() + 10);
    EXPECT_EQ(head, (std::vector<std::string>{"103", "106", "108", "110", "112", "114", "116", "117", "118",
                                              "120"}));
    // The label reads 130 once the rest is below a half: 30 * 0.9^38 is about 0.55 and 30 * 0.9^39
    // about 0.49.
    EXPECT_EQ(steps, 39);
}

// From 80 to 30 the steps are 75, 70.5 and 66.45, shown as 75, 70 and 66. Starting from the new
// balance instead would take the label below 30.
TEST(Gems, SpendCountsDownFromTheOldBalanceAndStaysBetweenTheTwo) {
    GameFixture g(LevelText({LevelRecord({"aH", "##"})}), {{"GemPlayer", 80}});
    g.Map().UpdateGem(false, 50);
    EXPECT_EQ(platform::PrefStore::Current().GetInt("GemPlayer"), 30);
    std::vector<int> shown = {std::stoi(g.Map().txtGemGame->text)};
    for (int i = 0; i < 100 && shown.back() != 30; ++i) {
        g.Frames(1);
        shown.push_back(std::stoi(g.Map().txtGemGame->text));
    }
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{75, 70, 66}));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], 30) << "step " << i;
        EXPECT_LE(shown[i], 80) << "step " << i;
        if (i) {
            EXPECT_LE(shown[i], shown[i - 1]) << "step " << i;
        }
    }
    // The loop may also end by its bound, so the arrival is checked separately.
    EXPECT_EQ(shown.back(), 30);
}

// With nothing to count the label is set directly and no routine is left running.
TEST(Gems, ZeroChangeShowsBalanceAtOnce) {
    GameFixture g(LevelText({LevelRecord({"aH", "##"})}), {{"GemPlayer", 42}});
    g.Map().UpdateGem(true, 0);
    EXPECT_EQ(g.Map().txtGemGame->text, "42");
    EXPECT_EQ(g.Map().RunningRoutines(), 0);
}

}  // namespace
