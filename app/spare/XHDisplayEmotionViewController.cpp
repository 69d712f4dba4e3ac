/*
 * Sets the localized title from the "ParlanceString" table once the base class has done its own
 * loading.
 */
#include "app/spare/XHDisplayEmotionViewController.h"

#include "platform/foundation/StringTable.h"

void XHDisplayEmotionViewController::viewDidLoad() {
    XHBaseViewController::viewDidLoad();
    setTitle(fnd::localizedString("Emotion", "", "ParlanceString"));
}
