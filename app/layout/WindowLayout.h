#pragma once
// The window's layout as data, the same for every toolkit: each control's component name, kind,
// page, bounds in pixels inside its page, caption and look. A front end walks the table and
// makes its own controls from it; what a control shows and runs is bound by its name.
#include <array>
#include <span>
#include <string_view>

namespace quorvel::layout {

struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
    // A control without bounds exists and holds its values but is never shown.
    bool hidden() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

enum class Page { FindArma, Client, Host, Version };

// One page of the page control.
struct Sheet {
    Page page;
    const char* name;     // TabSheet1..4
    const char* caption;  // the tab's text
};

enum class Kind {
    Label,       // a caption sized to its text; only x and y count
    Edit,        // one line of text bound to a window value
    CountEdit,   // one line showing a count
    Button,
    Grid,        // a string grid in report mode, with fixed column widths
    Memo,        // multi-line text
    CheckList,   // a list whose rows have a tick box
    StringList,  // a plain list of lines
    Meter,       // a progress bar
};

// How a control looks beyond its kind.
enum Look : unsigned {
    Plain = 0,
    Masked = 1u << 0,        // an edit showing dots for its text
    ReadOnly = 1u << 1,      // a memo the user cannot type into
    NoWrap = 1u << 2,        // a memo whose long lines scroll sideways
    VScrollAlways = 1u << 3,
    HScrollAlways = 1u << 4,
    VScrollNever = 1u << 5,
    HScrollNever = 1u << 6,
    Warning = 1u << 7,       // a label in bold red
};

struct Control {
    const char* name;  // the component name: object name and accessible description
    Kind kind;
    Page page;
    Bounds bounds;
    // A label's or button's text, a memo's first text; empty for the rest.
    const char* caption = "";
    // The label beside the control, whose caption is the control's accessible name; null when
    // the control names itself (labels and buttons by their caption, the rest by their name).
    const char* label = nullptr;
    unsigned look = Plain;
    std::array<int, 3> columns{};  // a grid's column widths; 0 ends the list
};

struct Window {
    const char* title;
    Bounds bounds;            // where the window opens and its fixed size
    Bounds pages;             // the page control inside the window
    const char* pagesName;    // its component name
    // Font families in order of preference, and the pixel height of the window's text.
    std::span<const char* const> fontFamilies;
    int fontPixels;
};

const Window& MainWindow();
std::span<const Sheet> Pages();
std::span<const Control> Controls();
// The control of that name; throws std::out_of_range for a name the table does not hold.
const Control& ControlNamed(std::string_view name);
// The caption of the label that names `control`, or the control's own name when none does.
std::string_view AccessibleName(const Control& control);

}  // namespace quorvel::layout
