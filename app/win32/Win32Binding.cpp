/*
 * Joins each control of the layout to the models the logic binds to its name, one view per kind of
 * binding present, and routes clicks and close requests to the logic. The logic is captured by
 * reference, so it must outlive the window's use of these handlers.
 */
#include "app/win32/Win32Binding.h"

#include <string>

namespace quorvel::win32 {

void BindWindow(MainWindow& window, Win32Shell& shell, WindowLogic& logic) {
    for (const layout::Control& control : layout::Controls()) {
        const std::string name = control.name;
        const ControlBinding b = logic.binding(name);
        // `name` is copied into the callback because the loop's string goes away after each pass.
        if (b.text) shell.addView<FieldView>(name, *b.text, [&logic, name] { logic.edited(name); });
        if (b.count) shell.addView<CountView>(name, *b.count);
        if (b.grid) shell.addView<GridView>(name, *b.grid);
        if (b.checks) shell.addView<CheckListView>(name, *b.checks);
        if (b.strings) shell.addView<StringListView>(name, *b.strings);
        if (b.meter) shell.addView<MeterView>(name, *b.meter, shell.calls());
        // Log panes are the shell's own from its start: the logic's services write into them.
    }
    window.onClick([&logic](std::string_view button) { logic.click(button); });
    shell.onClose([&logic] { return logic.closeRequested(); });
}

}  // namespace quorvel::win32
