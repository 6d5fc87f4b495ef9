// How handler logic reaches its dialog without touching widgets: controls are addressed by
// their numeric control ids, and the operator is told things through a notifier. The Qt dialogs
// implement both; tests use recording implementations.
#pragma once

#include <string>

class DialogControls {
public:
    virtual ~DialogControls() = default;

    virtual void Show(int id, bool visible) = 0;
    virtual bool IsVisible(int id) const = 0;
    virtual void Enable(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) const = 0;
    // Position in the dialog's client coordinates, in pixels; Move keeps the size.
    virtual void Move(int id, int x, int y) = 0;
    virtual void MoveResize(int id, int x, int y, int width, int height) = 0;
    // Top of the sibling z-order.
    virtual void Raise(int id) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string Text(int id) const = 0;
    // Check boxes and radio buttons.
    virtual void SetCheck(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;
    // Track bars and spin (up-down) controls.
    virtual void SetRange(int id, int minimum, int maximum) = 0;
    virtual void SetPosition(int id, int position) = 0;
    virtual int Position(int id) const = 0;
    virtual void SetFocus(int id) = 0;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    // A modal message box with an OK button; returns when the operator has answered.
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // A tone of `frequency` Hz for `durationMs`; blocks for its duration.
    virtual void Beep(int frequency, int durationMs) = 0;
    // False when nobody can answer a dialog (message boxes then only report): a dialog that
    // needs an answer counts as cancelled.
    virtual bool CanAsk() const { return true; }
    // A question with two answers, `yes` and `no`; true when the operator chose `yes`. `no` is the
    // default, and Esc and the close box answer it too. A notifier that cannot ask reports the
    // question as it reports a message box and answers `no`.
    virtual bool Ask(const std::string& question, const std::string& caption, const std::string& yes,
                     const std::string& no)
    {
        (void)yes;
        (void)no;
        MessageBox(question, caption);
        return false;
    }
};

// Direction of a dialog's data exchange.
enum class DataDirection { ToControls, ToMembers };
