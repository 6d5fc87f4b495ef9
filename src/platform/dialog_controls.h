// How handler logic reaches its dialog without touching widgets: controls are addressed by
// name (the objectName each widget carries in its dialog's .ui file), and the operator is told
// things through a notifier. The Qt dialogs implement both; tests use recording implementations.
#pragma once

#include <compare>
#include <ostream>
#include <string>
#include <string_view>

// The name of one control of a dialog: its widget's objectName. Names are unique within a
// dialog; the same name may stand for different controls on different dialogs.
class ControlName {
public:
    constexpr ControlName() = default;  // no control
    constexpr explicit ControlName(const char* name) : m_Name(name) {}
    constexpr std::string_view View() const { return m_Name; }
    std::string String() const { return std::string(m_Name); }
    friend constexpr bool operator==(ControlName a, ControlName b) { return a.m_Name == b.m_Name; }
    friend constexpr auto operator<=>(ControlName a, ControlName b) { return a.m_Name <=> b.m_Name; }

private:
    std::string_view m_Name;
};

// A control in messages (test failures, traces) is its name.
inline std::ostream& operator<<(std::ostream& out, ControlName name)
{
    return out << name.View();
}

class DialogControls {
public:
    virtual ~DialogControls() = default;

    virtual void Show(ControlName name, bool visible) = 0;
    virtual bool IsVisible(ControlName name) const = 0;
    virtual void Enable(ControlName name, bool enabled) = 0;
    virtual bool IsEnabled(ControlName name) const = 0;
    // Position in the dialog's client coordinates, in pixels; Move keeps the size.
    virtual void Move(ControlName name, int x, int y) = 0;
    virtual void MoveResize(ControlName name, int x, int y, int width, int height) = 0;
    // Top of the sibling z-order.
    virtual void Raise(ControlName name) = 0;
    virtual void SetText(ControlName name, const std::string& text) = 0;
    virtual std::string Text(ControlName name) const = 0;
    // Check boxes and radio buttons.
    virtual void SetCheck(ControlName name, bool checked) = 0;
    virtual bool IsChecked(ControlName name) const = 0;
    // Track bars and spin (up-down) controls.
    virtual void SetRange(ControlName name, int minimum, int maximum) = 0;
    virtual void SetPosition(ControlName name, int position) = 0;
    virtual int Position(ControlName name) const = 0;
    virtual void SetFocus(ControlName name) = 0;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    // A modal message box with an OK button; returns when the operator has answered.
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // A message box about a state that may end by itself (the camera is away): as MessageBox, but
    // CloseMessageBox(text) closes it as its OK would, and while one of `text` is open another
    // call for it returns at once without a second box. By default a plain message box, which
    // nothing closes.
    virtual void ClosableMessageBox(const std::string& text, const std::string& caption) { MessageBox(text, caption); }
    // The state is over: closes the closable message box of `text` that is open (none: nothing).
    virtual void CloseMessageBox(const std::string& text) { (void)text; }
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
