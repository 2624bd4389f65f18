/*
 * Plays the reveal of a gift in timed steps. ShowGift resets the scene, triggers the box animation
 * and launches ShowAfter, which waits, gets the prize from PrizeFor, centres and scales it, and
 * turns on light, confetti and canvas. Collect sends the answer to the method named in ShowGift,
 * then closes the scene through AfterAction. asked_ carries the prize over the wait, while made_,
 * madeFrom_ and madeScale_ let PrizeFor show an existing object again.
 */
#include "rewards/GiftScript.h"

#include <cctype>
#include <cstdio>

#include "platform/physics.h"

namespace sf {

void GiftScript::describe(TypeInfo<GiftScript>& t) {
    t.field("MainPrizeHolder", &GiftScript::MainPrizeHolder)
        .field("ObjectHolder", &GiftScript::ObjectHolder)
        .field("Prize_Light_Effect", &GiftScript::Prize_Light_Effect)
        .field("BoxAnimator", &GiftScript::BoxAnimator)
        .field("Canv", &GiftScript::Canv)
        .field("Title", &GiftScript::Title)
        .field("Confitty", &GiftScript::Confitty)
        .field("BoxAnimationTime", &GiftScript::BoxAnimationTime)
        .field("AutoClose", &GiftScript::AutoClose)
        .field("UseFixScale", &GiftScript::UseFixScale)
        .field("ScaleAdjustment", &GiftScript::ScaleAdjustment)
        .field("MainAnimation", &GiftScript::MainAnimation);
    t.method("Collect", &GiftScript::Collect);
    t.published(init);
}
SF_COMPONENT(GiftScript);

void GiftScript::Awake() {
    init = this;
    callBackMessage.reserve(32);  // a gift shown mid-game copies its callback's name in place
    // Made and dropped unstarted, they leave their frames in the routine pool for the gift's show.
    Routine warm[] = {ShowAfter(0, {}, 1), AfterAction()};
    if (AutoClose) MainPrizeHolder->setActive(false);
}

void GiftScript::PreparePrize(const Prefab& Prize) {
    asked_ = Prize;
    // PrizeFor activates a prize it reuses, so hiding has to come after the call.
    PrizeFor(Prize).setActive(false);
}

GameObject& GiftScript::PrizeFor(const Prefab& Go) {
    // Reuse needs all three: the object still exists, came from the same template and is still
    // under ObjectHolder. Its scale is reset because ShowAfter multiplies it: with a factor of
    // 1.5, a template scale of 2 becomes 3, and without the reset a second show would make it 4.5.
    if (made_ && madeFrom_.data == Go.data && made_->transform().parent() == ObjectHolder.get()) {
        made_->transform().setLocalScale(madeScale_);
        made_->setActive(true);
        return *made_;
    }
    if (ObjectHolder->childCount() > 0) world().destroy(ObjectHolder->child(0).gameObject());
    GameObject& prize = world().instantiate(Go, ObjectHolder.get());
    madeFrom_ = Go;
    made_ = &prize;
    madeScale_ = prize.transform().localScale();
    return prize;
}

void GiftScript::ShowGift(const Prefab& Prize, const std::string& CallBackMessage,
                          const std::string& TitleText, float AdjustScale) {
    Canv->setActive(false);
    Prize_Light_Effect->setActive(false);
    BoxAnimator->gameObject().setActive(true);
    MainPrizeHolder->setActive(true);
    BoxAnimator->setTrigger("Play");
    // ShowAfter reads asked_ only once its wait is over, so the last prize set before then is the
    // one shown.
    asked_ = Prize;
    startRoutine(ShowAfter(BoxAnimationTime, TitleText, AdjustScale));
    callBackMessage = CallBackMessage;
}

Routine GiftScript::ShowAfter(float T, std::string TitleString, float AdjustScale) {
    for (char& c : TitleString) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Title->setText(TitleString);
    co_await wait::seconds(T);

    GameObject& prize = PrizeFor(asked_);
    // A prize with a rigid body is frozen so that physics leaves it where the next lines put it.
    if (auto* rb = prize.getComponent<Rigidbody>()) {
        rb->constraints = FreezeAll;
        rb->useGravity = false;
        rb->isKinematic = true;
    }
    Transform& pt = prize.transform();
    pt.setLocalPosition({0, 0, 0});
    pt.setLocalRotation(Quat::identity());
    Renderer* rend = prize.getComponent<Renderer>();
    if (!rend) rend = prize.getComponentInChildren<Renderer>(true);
    if (rend) {
        // Runs from the centre of the visible bounds to the pivot. With the holder at the origin,
        // unrotated and unscaled, a centre 0.5 above the pivot gives y -0.5, so the prize drops by
        // 0.5 and its middle sits at the holder's height before scaling; x and z stay 0.
        const Vec3 offset = pt.position() - rend->bounds().center;
        char line[112];
        std::snprintf(line, sizeof line, "dist si (%.2f, %.2f, %.2f)", static_cast<double>(offset.x),
                      static_cast<double>(offset.y), static_cast<double>(offset.z));
        debugLog(line);
        Vec3 lp = pt.localPosition() + offset;
        pt.setLocalPosition({0, lp.y, 0});
    }
    const float scale = UseFixScale ? ScaleAdjustment : AdjustScale;
    pt.setLocalScale(pt.localScale() * scale);
    Prize_Light_Effect->setActive(true);
    Confitty->play();
    Canv->setActive(true);
    co_await wait::seconds(0.25f);

    BoxAnimator->gameObject().setActive(false);
}

void GiftScript::Collect(bool Collected) {
    gameObject().sendMessage(callBackMessage, Arg(Collected));
    Canv->setActive(false);
    Prize_Light_Effect->setActive(false);
    MainAnimation->playBackwards();
    startRoutine(AfterAction());
}

Routine GiftScript::AfterAction() {
    // The holder stays active for half a second after playBackwards is called, so the closing
    // animation can be seen.
    co_await wait::seconds(0.5f);
    MainPrizeHolder->setActive(false);
}

}  // namespace sf
