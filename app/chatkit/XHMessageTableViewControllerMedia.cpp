// The media side of the message list: hold-to-talk recording and the photo picker of share
// items 0 and 1. Until the recorder and the picker join the kit these do nothing, so a press
// records nothing and the two items open nothing.
#include "app/chatkit/XHMessageTableViewController.h"

void XHMessageTableViewController::prepareRecordWithCompletion(XHMessageInputViewDelegate::PrepareCompletion) {}
void XHMessageTableViewController::startRecord() {}
void XHMessageTableViewController::finishRecorded() {}
void XHMessageTableViewController::cancelRecord() {}
void XHMessageTableViewController::resumeRecord() {}
void XHMessageTableViewController::pauseRecord() {}
void XHMessageTableViewController::showPhotoPickerWithSourceType(int64_t) {}
