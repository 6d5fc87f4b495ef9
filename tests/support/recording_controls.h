// Controls and a notifier for tests of handler logic: they keep every control's state by id and
// record what the operator would have seen and heard.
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

    void Show(int id, bool visible) override { m_Controls[id].visible = visible; }
    bool IsVisible(int id) const override { return Get(id).visible; }
    void Enable(int id, bool enabled) override { m_Controls[id].enabled = enabled; }
    bool IsEnabled(int id) const override { return Get(id).enabled; }
    void Move(int id, int x, int y) override
    {
        m_Controls[id].x = x;
        m_Controls[id].y = y;
    }
    void MoveResize(int id, int x, int y, int width, int height) override
    {
        Control& c = m_Controls[id];
        c.x = x;
        c.y = y;
        c.width = width;
        c.height = height;
    }
    void Raise(int id) override { raised.push_back(id); }
    void SetText(int id, const std::string& text) override { m_Controls[id].text = text; }
    std::string Text(int id) const override { return Get(id).text; }
    void SetCheck(int id, bool checked) override { m_Controls[id].checked = checked; }
    bool IsChecked(int id) const override { return Get(id).checked; }
    void SetRange(int id, int minimum, int maximum) override
    {
        m_Controls[id].minimum = minimum;
        m_Controls[id].maximum = maximum;
    }
    void SetPosition(int id, int position) override { m_Controls[id].position = position; }
    int Position(int id) const override { return Get(id).position; }
    void SetFocus(int id) override { focus = id; }

    const Control& Get(int id) const
    {
        static const Control none;
        const auto it = m_Controls.find(id);
        return it == m_Controls.end() ? none : it->second;
    }
    Control& operator[](int id) { return m_Controls[id]; }

    std::vector<int> raised;
    int focus = 0;

private:
    std::map<int, Control> m_Controls;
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
