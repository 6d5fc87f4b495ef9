// Controls and a notifier for tests of handler logic: they keep every control's state by name
// and record what the operator would have seen and heard.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/dialog_controls.h"

class RecordingControls : public DialogControls {
public:
    struct Control {
        bool visible = true;
        bool enabled = true;
        int x = 0, y = 0, width = 0, height = 0;
        std::string text;
        bool checked = false;
        int minimum = 0, maximum = 100, position = 0;
    };

    void Show(ControlName name, bool visible) override { m_Controls[name.String()].visible = visible; }
    bool IsVisible(ControlName name) const override { return Get(name).visible; }
    void Enable(ControlName name, bool enabled) override { m_Controls[name.String()].enabled = enabled; }
    bool IsEnabled(ControlName name) const override { return Get(name).enabled; }
    void Move(ControlName name, int x, int y) override
    {
        m_Controls[name.String()].x = x;
        m_Controls[name.String()].y = y;
    }
    void MoveResize(ControlName name, int x, int y, int width, int height) override
    {
        Control& c = m_Controls[name.String()];
        c.x = x;
        c.y = y;
        c.width = width;
        c.height = height;
    }
    void Raise(ControlName name) override { raised.push_back(name.String()); }
    void SetText(ControlName name, const std::string& text) override { m_Controls[name.String()].text = text; }
    std::string Text(ControlName name) const override { return Get(name).text; }
    void SetCheck(ControlName name, bool checked) override { m_Controls[name.String()].checked = checked; }
    bool IsChecked(ControlName name) const override { return Get(name).checked; }
    void SetRange(ControlName name, int minimum, int maximum) override
    {
        m_Controls[name.String()].minimum = minimum;
        m_Controls[name.String()].maximum = maximum;
    }
    void SetPosition(ControlName name, int position) override { m_Controls[name.String()].position = position; }
    int Position(ControlName name) const override { return Get(name).position; }
    void SetFocus(ControlName name) override { focus = name; }

    const Control& Get(ControlName name) const
    {
        static const Control none;
        const auto it = m_Controls.find(name.View());
        return it == m_Controls.end() ? none : it->second;
    }
    Control& operator[](ControlName name) { return m_Controls[name.String()]; }

    std::vector<std::string> raised;
    ControlName focus;  // the control that has the focus; an empty name for none

private:
    std::map<std::string, Control, std::less<>> m_Controls;
};

// Records message boxes, questions (answered with `answer`) and beeps (a beep here takes no time
// on the clock).
class RecordingNotifier : public Notifier {
public:
    struct Message {
        std::string text;
        std::string caption;
    };
    struct Tone {
        int frequency;
        int durationMs;
    };
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        messages.push_back({text, caption});
    }
    void Beep(int frequency, int durationMs) override { beeps.push_back({frequency, durationMs}); }
    bool CanAsk() const override { return canAsk; }
    // Records the question and gives `answer` (the default answer when nobody can ask).
    bool Ask(const std::string& question, const std::string& caption, const std::string& yes,
             const std::string& no) override
    {
        questions.push_back({question, caption, yes, no});
        return canAsk && answer;
    }
    struct Question {
        std::string text;
        std::string caption;
        std::string yes;
        std::string no;
    };
    std::vector<Message> messages;
    std::vector<Tone> beeps;
    std::vector<Question> questions;
    bool canAsk = true;   // false: a non-interactive run, where no dialog can be answered
    bool answer = false;  // the operator's answer to a question: true for its `yes`
};
