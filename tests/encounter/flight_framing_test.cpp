// The flight's framing: a hard throw stays in the picture with its distance label beside it, and at
// rest the camera record is back to what the sequence wrote.
#include "encounter_fixture.h"

namespace sf::enctest {
namespace {

class FlightFraming : public EncounterTest {
protected:
    struct Flight {
        int frames = 0, outside = 0, handedOver = 0, labelFrames = 0, labelAside = 0;
        float highest = 0;
        float lineMax = 0, topMin = 1;  // the label's line and its top from the picture's top, in heights
    };

    // Throws hard from the walking level and looks at every frame until he rests.
    Flight fly(bool framing, float labelMax = 0, float labelTop = 0) {
        begin(kWalkLevel);
        LevelScript& l = ls();
        l.ThrowForce = 3000;
        l.FrameFlight = framing;
        l.FlightPullBack = 0.1f;
        l.FlightPullBackHeight = 0.05f;
        l.FlightPullBackMax = 10;
        l.FlightLabelMaxHeight = labelMax;
        l.FlightLabelTop = labelTop;
        l.DistanceText->transform().setLocalPosition({0, 1.5f, 0});  // this camera stands close
        EXPECT_TRUE(frameUntil([&] { return l.ObjectsToRemoveOnSlap[0]->activeSelf(); }, 600));
        l.Slap();
        EXPECT_TRUE(frameUntil([&] { return l.CheaterGuyRagDoll->activeSelf(); }, 60));
        Flight f;
        const float W = 540, H = 960, m = 0.05f;
        Camera& cam = *w->mainCamera();
        for (int i = 0; i < 3000 && !l.CollectButton->activeSelf(); ++i) {
            frames(1);
            const Vec3 him = cam.worldToScreenPoint(l.CheaterRB->position());
            const Vec3 label = cam.worldToScreenPoint(l.DistanceText->transform().position());
            ++f.frames;
            const Bounds box = l.DistanceText->bounds();
            const float top = cam.worldToScreenPoint(box.center + Vec3{0, box.extents.y, 0}).y,
                        bottom = cam.worldToScreenPoint(box.center - Vec3{0, box.extents.y, 0}).y;
            f.lineMax = std::fmax(f.lineMax, (top - bottom) / H);
            f.topMin = std::fmin(f.topMin, 1 - top / H);
            f.highest = std::fmax(f.highest, l.CheaterRB->position().y);
            f.outside +=
                !(him.z > 0 && him.x > W * m && him.x < W * (1 - m) && him.y > H * m && him.y < H * (1 - m));
            // Once the sequence has pulled the camera back from the walk's close shot (a tenth of a
            // second to ease out of it).
            if (!gm().FollowingTarget || ++f.handedOver <= 6) continue;
            ++f.labelFrames;
            f.labelAside +=
                label.z > 0 && label.y > him.y + 20 && label.y < H && std::fabs(label.x - him.x) < W / 4;
        }
        EXPECT_TRUE(l.CollectButton->activeSelf()) << "no rest";
        return f;
    }
};

TEST_F(FlightFraming, KeepsAHardThrowAndItsLabelInThePicture) {
    const Flight plain = fly(false);
    EXPECT_GT(plain.highest, 10) << "a throw that goes high";
    EXPECT_GT(plain.outside, plain.frames / 10) << "the follow alone loses him";

    const Flight framed = fly(true);
    EXPECT_GT(framed.highest, 10);
    EXPECT_EQ(framed.outside, 0) << "of " << framed.frames << " frames";
    EXPECT_GT(framed.labelFrames, framed.frames * 9 / 10);
    EXPECT_EQ(framed.labelAside, framed.labelFrames) << "the label above him, near him, in the picture";
    EXPECT_TRUE(faults().empty()) << faults()[0];

    // At rest only the sequence's values are left (a few centimetres for his height on the ground).
    const CamControl& c = gm().camControl;
    EXPECT_NEAR(c.CameraDistance, -2, 0.05f);
    EXPECT_NEAR(c.CameraOffset.x, 0, 0.05f);
    EXPECT_NEAR(c.CameraOffset.y, 0, 0.05f);
    EXPECT_NEAR(c.CameraOffset.z, -2, 0.05f);
    EXPECT_NEAR(ls().DistanceText->transform().localScale().x, 1, 0.05f) << "its own size again";
}

// Up close right after the throw the label would fill the top of the picture, where the comments are.
TEST_F(FlightFraming, TheLabelKeepsAHeadlinesSizeBelowTheCommentBand) {
    const Flight free = fly(true);
    EXPECT_GT(free.lineMax, 0.2f) << "this close camera makes a big label";
    EXPECT_LT(free.topMin, 0.15f);

    const Flight held = fly(true, 0.09f, 0.22f);
    EXPECT_EQ(held.outside, 0);
    EXPECT_EQ(held.labelAside, held.labelFrames) << "still above him and near him";
    // The camera moves after the label is fitted, within the frame: a few per cent of slack.
    EXPECT_LT(held.lineMax, 0.09f * 1.1f);
    EXPECT_GT(held.topMin, 0.22f * 0.9f);
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

}  // namespace
}  // namespace sf::enctest
