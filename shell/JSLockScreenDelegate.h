#pragma once
// What the passcode screen tells whoever opened it. Only the unlock must be handled.

class JSLockScreenViewController;

class JSLockScreenDelegate {
public:
    virtual ~JSLockScreenDelegate() = default;
    virtual void lockScreenDidUnlock(JSLockScreenViewController& lockScreen) = 0;
    virtual void lockScreenFailedUnlock(JSLockScreenViewController&) { }
    virtual void lockScreenDidCancel(JSLockScreenViewController&) { }
    virtual void lockScreenDidDismiss(JSLockScreenViewController&) { }
};
