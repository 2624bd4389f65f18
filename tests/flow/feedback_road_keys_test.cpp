// Comments, emojis, haptics, the gift callback, road streaming and the desktop debug keys.
#include "flow_fixture.h"
#include "platform/haptics.h"
#include "pooling/Emoji.h"

namespace sf {
namespace flowtest {
namespace {

// Adds the extras scene to the flow scene before the first frame, so that start-up runs with both
// sets of objects present.
class ExtrasTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        w->loadScene("flow/extras.json");
    }
    road& rd() { return gm().Road; }
    // Call this after the first frame and follow it with RoadStart, which lays the first pieces
    // from these values. The maximum count is exclusive: 2 and 3 always draw 2, which keeps the
    // tests free of chance.
    void setUpRoad(float length, int maxOnScreen, int minCount, int maxCount, bool remove) {
        rd().Target = &obj("RoadTarget").transform();
        rd().Goal = &obj("RoadGoal").transform();
        rd().LevelHolder = &obj("LevelHolder").transform();
        rd().RoadIndexInPooler = "road";
        rd().RoadLength = length;
        rd().MaxRoadOnScreen = maxOnScreen;
        rd().RoadMinCount = minCount;
        rd().RoadMaxCount = maxCount;
        rd().RemoveRoad = remove;
        rd().LevelDistance = 100;
    }
    // World z of the active pieces, in list order, so the last entry is the newest piece.
    std::vector<float> pieceZ() {
        std::vector<float> z;
        for (auto& p : rd().ActiveRoads) z.push_back(p->transform().position().z);
        return z;
    }
};

TEST_F(ExtrasTest, CommentSlotsRestartTheirLabel) {
    frames(1);
    struct Case {
        int slot;
        const char* label;
    };
    for (Case c : {Case{0, "Comment0"}, Case{1, "Comment1"}, Case{2, "Comment2"}, Case{3, "Comment3"}}) {
        gm().Comment("Wow", c.slot);
        EXPECT_EQ(text(c.label), "Wow");
        EXPECT_TRUE(active(c.label));
    }
    // Slots run from 0 to 3. A number on either side is ignored and leaves all four labels as they
    // were.
    gm().Comment("nope", 4);
    gm().Comment("nope", -1);
    for (const char* l : {"Comment0", "Comment1", "Comment2", "Comment3"}) EXPECT_EQ(text(l), "Wow");
    // The flag picks the list, true for the good comments and false for the bad ones, and the
    // number picks the slot.
    gm().CommentType(true, 2);
    EXPECT_EQ(text("Comment2"), "Nice!");  // a one-entry list always gives that entry
    gm().CommentType(false, 2);
    EXPECT_EQ(text("Comment2"), "Ouch");
}

TEST_F(ExtrasTest, EmojisHapticsAndTheGiftCallback) {
    frames(12);
    gm().EmojyType(true, Vec3{1, 2, 3});
    EXPECT_EQ(logCount("happy"), 1);
    GameObject& h = Emoji::inst->transform().find("Happy0")->gameObject();
    EXPECT_TRUE(h.activeSelf());
    EXPECT_EQ(h.transform().position(), (Vec3{1, 2, 3}));
    gm().Vibrate(3);
    EXPECT_EQ(Haptics::of(*w).played(), std::vector<int32_t>{3});
    gm().ShowedPrizeOpened(false);
    gm().ShowedPrizeOpened(true);
    EXPECT_EQ(w->log().count("The Prize been  Opened =False"), 1u);
    EXPECT_EQ(w->log().count("The Prize been  Opened =True"), 1u);
    // With nothing to pick from, the call throws BadData, which reaches the caller directly
    // because no engine callback is involved.
    gm().Com_Emo.BadEmojy.clear();
    EXPECT_THROW(gm().EmojyType(false, Vec3{}), BadData);
}

TEST_F(ExtrasTest, RoadStartLaysPiecesAndTheGoal) {
    frames(1);
    // The segment count of 100 is far above the six pieces laid here, so no segment change
    // interferes. Five pieces of length 10 start at 0, 10, 20, 30 and 40, which puts the next one
    // at 50.
    setUpRoad(10, 5, 100, 101, false);
    GameManagerTestAccess::RoadStart(gm());
    EXPECT_EQ(pieceZ(), (std::vector<float>{0, 10, 20, 30, 40}));
    for (auto& p : rd().ActiveRoads) {
        EXPECT_FLOAT_EQ(p->transform().position().y, -0.5f);
        EXPECT_EQ(p->transform().parent()->gameObject().name, "LevelHolder");
    }
    EXPECT_FLOAT_EQ(rd().SpowenReadZ, 50);
    EXPECT_TRUE(active("RoadGoal"));
    // The goal is placed by LevelDistance, 100 here, and not by where the laid pieces end.
    EXPECT_FLOAT_EQ(obj("RoadGoal").transform().localPosition().z, 100);
    // At exactly 10 nothing is placed; just past it one piece is.
    obj("RoadTarget").transform().setPosition({0, 0, 10});
    frames(1);
    EXPECT_EQ(rd().ActiveRoads.size(), 5u);
    obj("RoadTarget").transform().setPosition({0, 0, 10.01f});
    frames(1);
    EXPECT_EQ(pieceZ().back(), 50);
    frames(1);  // one piece per frame at most, and only while the target is ahead
    EXPECT_EQ(rd().ActiveRoads.size(), 6u);
}

TEST_F(ExtrasTest, RoadSegmentsAndRetirement) {
    frames(1);
    setUpRoad(5, 3, 2, 3, true);
    // The upper index is exclusive as well, so 4 is the only index that can be drawn.
    rd().MinRoadIndex = 4;
    rd().MaxRoadIndex = 5;
    GameManagerTestAccess::RoadStart(gm());
    EXPECT_EQ(rd().CurrentRoadIndex, 4);
    // Every segment is three pieces: a new segment begins on pieces 1, 4, 7, ...
    std::vector<int> pcount;
    for (int i = 0; i < 6; ++i) {
        // Placing the target on the next free position is always far enough ahead to trigger one
        // more piece in the coming frame.
        obj("RoadTarget").transform().setPosition({0, 0, rd().SpowenReadZ});
        frames(1);
        pcount.push_back(rd().RoadPCount);
    }
    // The first three pieces use up a whole segment, so piece 4 draws a count of 2 and the next
    // two bring it down to 1 and 0. Piece 7 starts over.
    EXPECT_EQ(pcount, (std::vector<int>{2, 1, 0, 2, 1, 0}));
    EXPECT_EQ(rd().ActiveRoads.size(), 3u);  // one retired per piece placed
    GameManagerTestAccess::RemoveAllRoads(gm());
    EXPECT_TRUE(rd().ActiveRoads.empty());
}

TEST_F(ExtrasTest, NoTargetNoRoad) {
    frames(1);
    setUpRoad(10, 5, 1, 2, false);
    // Without a target RoadStart lays nothing and leaves the goal hidden, and later frames do not
    // make up for it.
    rd().Target = nullptr;
    GameManagerTestAccess::RoadStart(gm());
    frames(5);
    EXPECT_TRUE(rd().ActiveRoads.empty());
    EXPECT_FALSE(active("RoadGoal"));
}

TEST_F(ExtrasTest, DebugKeyGTwiceRunsBothSets) {
    frames(1);
    gm().Go = {&obj("Mover"), &obj("Mover2")};
    w->input().tapKey('g');
    frames(1);
    // The second press comes one frame after the first, while the first run is still going. The
    // ten spare frames in each wait below cover that offset.
    w->input().tapKey('g');
    frames(60 * 7 + 10);
    EXPECT_FALSE(active("Mover"));
    EXPECT_FALSE(active("Mover2"));
    frames(60 * 2 + 10);
    EXPECT_TRUE(active("Mover"));
    EXPECT_EQ(obj("Mover").transform().position(), (Vec3{10, 10, 10}));
}

TEST_F(ExtrasTest, DebugKeyCShowsNowTwoSecondsLater) {
    frames(1);
    w->input().tapKey('c');
    frames(1);
    frames(60);
    w->input().tapKey('c');
    frames(1);
    // Counting from the first press, frame 62 has just run, and the label is due about frame 121.
    EXPECT_NE(text("Comment1"), "Now ");
    frames(62);
    EXPECT_EQ(text("Comment1"), "Now ");
    // Overwriting the label separates the two presses. The second was handled in frame 62 and is
    // due about frame 182, so the text must be back by frame 184.
    gm().Comment("x", 1);
    frames(60);
    EXPECT_EQ(text("Comment1"), "Now ");  // the second press lands two seconds after its own
}

}  // namespace
}  // namespace flowtest
}  // namespace sf
