#pragma once
// What the action editors' tests share: opening an editor as the sensor
// editor does (Actv, l_Sen, then Modify), storing, and a parameter text
// written with "$" for its NULs, as the device file shows it.
#include "kestraniui/ActionEditor.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/AlarmAppModel.h"

#include "desktoptest/DesktopTest.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mrv::kestrani::test {

inline std::string shown(std::string params)
{
    for (char& c : params)
        if (c == '\0')
            c = '$';
    return params;
}

inline std::string nuls(std::string params)
{
    for (char& c : params)
        if (c == '$')
            c = '\0';
    return params;
}

// The editor the sensor editor opens for an action of `kind` (position -1:
// a new one), prepared in the protocol's order.
template <typename Editor>
std::unique_ptr<Editor> openEditor(AlarmAppModel& model, int sensor, int position, int kind)
{
    std::unique_ptr<ActionEditor> editor(EditorFactory::Prepare(kind, model, sensor, position, nullptr));
    auto* typed = dynamic_cast<Editor*>(editor.get());
    EXPECT_NE(typed, nullptr) << "kind " << kind;
    if (typed)
        editor.release();
    return std::unique_ptr<Editor>(typed);
}

// Presses the store button; true when the editor closed (it stored).
template <typename Editor>
bool store(Editor& editor)
{
    editor.CmdAdd()->click();
    return editor.result() == QDialog::Accepted;
}

class EditorTest : public ::testing::Test {
protected:
    EditorTest()
    {
        mrv::desktoptest::ensureApp();
        // The program's own editors, whatever stand-ins a test run before
        // this one in the same process registered.
        RegisterActionEditors();
    }
    ~EditorTest() override { mdl_main::ResetForTests(); }

    const ActionRecord& action(int sensor, int position) const
    {
        return model.sensor(sensor).Actions.at(static_cast<std::size_t>(position));
    }

    mrv::desktoptest::ScriptedBoxes boxes;
    AlarmAppModel model;
};

} // namespace mrv::kestrani::test
