/*
 * Registers the fields of the view record and of the component that holds a list of them, each
 * under a text key.
 */
#include "camera/CameraView.h"

namespace sf {

void CamView::describe(Fields<CamView>& f) {
    // The keys are plain strings: renaming a member leaves its key as it was, and a new member
    // needs its own entry.
    f.field("ViewName", &CamView::ViewName)
        .field("MainCameraHolder_Pos", &CamView::MainCameraHolder_Pos)
        .field("MainCameraHolder_Rot", &CamView::MainCameraHolder_Rot)
        .field("InitPosHolder_Pos", &CamView::InitPosHolder_Pos)
        .field("InitPosHolder_Rot", &CamView::InitPosHolder_Rot)
        .field("ZoomIn_Pos", &CamView::ZoomIn_Pos)
        .field("ZoomIn_Rot", &CamView::ZoomIn_Rot)
        .field("CamDistancePos", &CamView::CamDistancePos)
        .field("ZoomDistance", &CamView::ZoomDistance)
        .field("MaxDistance", &CamView::MaxDistance);
}

void CameraView::describe(TypeInfo<CameraView>& t) {
    t.field("camViews", &CameraView::camViews);
}
SF_COMPONENT(CameraView);

}  // namespace sf
