#include "app/win32/Win32Form.h"

#include "app/win32/Win32FolderChooser.h"

namespace quorvel::win32 {

Win32Form::Win32Form(HINSTANCE instance, std::string settingsFile, std::unique_ptr<FolderChooser> chooser)
    : window_(instance, nullptr), shell_(window_) {
    if (!chooser) chooser = std::make_unique<Win32FolderChooser>(window_.handle());
    logic_ = std::make_unique<WindowLogic>(shell_, std::move(chooser), std::move(settingsFile));
    WindowLogic& logic = *logic_;
    for (const layout::Control& control : layout::Controls()) {
        const std::string name = control.name;
        const ControlBinding b = logic.binding(name);
        if (b.text) shell_.addView<FieldView>(name, *b.text, [&logic, name] { logic.edited(name); });
        if (b.count) shell_.addView<CountView>(name, *b.count);
        if (b.grid) shell_.addView<GridView>(name, *b.grid);
        if (b.checks) shell_.addView<CheckListView>(name, *b.checks);
        if (b.strings) shell_.addView<StringListView>(name, *b.strings);
        if (b.meter) shell_.addView<MeterView>(name, *b.meter, shell_.calls());
        // Log panes are the shell's own from its start: the logic's services write into them.
    }
    window_.onClick([&logic](std::string_view button) { logic.click(button); });
    shell_.onClose([&logic] { return logic.closeRequested(); });
    window_.showPage(layout::Page::FindArma);
    logic.start();
}

Win32Form::~Win32Form() {
    // Out of sight and deaf to clicks before the models its views read go away.
    if (window_.handle()) ShowWindow(window_.handle(), SW_HIDE);
    window_.onClick(nullptr);
    shell_.onClose(nullptr);
    logic_.reset();
}

}  // namespace quorvel::win32
