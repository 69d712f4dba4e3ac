#pragma once

#include "app/model/TQActivityObject.h"
#include "app/model/TQChannelObject.h"

// What the composer hands over and asks for. Every operation is optional: a delegate that
// does not take photos answers false from the two photo requests' `wants…` checks.
class TQPopupViewDelegate {
public:
    virtual ~TQPopupViewDelegate() = default;
    // An activity was sent (the composer has closed).
    virtual void textViewFinishEdited(const TQActivityObject&) {}
    // A channel name was sent (the composer has closed).
    virtual void textFieldFinishEdited(const TQChannelObject&) {}
    // The library / camera button was pressed; the composer is already hidden. The delegate
    // later calls setBGImageView with the picked photo and showPopView, or only showPopView.
    virtual bool respondsToGoPhotoLibrary() const { return false; }
    virtual void goPhotoLibraryByPopupView() {}
    virtual bool respondsToUseCamera() const { return false; }
    virtual void useCameraByPopupView() {}
};
