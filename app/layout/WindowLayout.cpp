/*
 * Holds the main window's layout as constant tables: the window itself, its four tab sheets, and
 * each control with its page, bounds, caption, buddy label and look flags. MainWindow, Pages and
 * Controls hand these tables out, and the window builder walks them in order to create, bind and
 * place widgets. ControlNamed finds one control by name, and AccessibleName uses it to give an
 * edit, grid or list the caption of the label beside it. Nothing here changes at run time; every
 * table is fixed at namespace scope.
 */
#include "app/layout/WindowLayout.h"

#include <stdexcept>
#include <string>

namespace quorvel::layout {

namespace {

// Short aliases for the three working pages; the Version page is spelled out where it is used.
constexpr Page kFind = Page::FindArma;
constexpr Page kClient = Page::Client;
constexpr Page kHost = Page::Host;

// 8-point MS Sans Serif is 11 pixels high; narrow look-alikes keep the captions within their
// bounds where it is missing.
constexpr std::array<const char*, 4> kFontFamilies{"MS Sans Serif", "Liberation Sans", "Arial", "Nimbus Sans"};

// The 11 is the pixel height the font comment gives for 8-point MS Sans Serif; "PageControl1"
// becomes both the tab control's object name and its accessible name.
constexpr Window kWindow{
    "Quorvel V1.", {151, 111, 829, 554}, {8, 24, 809, 521}, "PageControl1", kFontFamilies, 11,
};

// Tabs appear in this array's order, because the builder adds one per sheet as it iterates. Each
// sheet's name is its object name, and its caption serves as both the tab text and the accessible
// name.
constexpr std::array<Sheet, 4> kPages{{
    {Page::FindArma, "TabSheet1", "FindArma"},
    {Page::Client, "TabSheet2", "Client Sync Addons"},
    {Page::Host, "TabSheet3", "Server Host Addons"},
    {Page::Version, "TabSheet4", "Version"},
}};

// The initial text of Memo4 on the Version page; as Memo4 is not one of the three log views, the
// builder puts this caption into a plain editor.
constexpr const char* kVersionNotes =
    "Version 1.\n"
    "\n"
    "Be aware that errors may still happen while you use this program.\n"
    "\n"
    "Planned for later versions:\n"
    "- a start icon on the desktop for downloaded addons,\n"
    "- a tree view of the files and folders,\n"
    "- better options to clean out the folders.\n"
    "\n"
    "This is a test version.";

// Labels get zero width and height because the builder sizes them to their caption; they have no
// buddy label of their own, and most use the plain look, the clean-out warning being the
// exception.
Control LabelAt(const char* name, Page page, int x, int y, const char* caption, unsigned look = Plain) {
    return {name, Kind::Label, page, {x, y, 0, 0}, caption, nullptr, look};
}

// In the order the controls are made, which is also the order the keyboard moves through them.
const std::array kControls{
    // Labels
    LabelAt("Label17", kFind, 224, 16, "First select where your arma game is installed, where the \"arma2.exe\" lives :)"),
    LabelAt("Label18", kFind, 272, 40, "Then Click the \"find all .pbo, .bisign, .bikey files\" button"),
    LabelAt("Label19", kFind, 232, 64, "And save your list, You can now Sync with a server or be a server yourself"),
    LabelAt("Label29", kFind, 256, 88, "Be adviced, the process of retrieving the files can take some time !!"),
    LabelAt("Label1", kFind, 24, 120, "Please Specify your Arma2 directory :"),
    LabelAt("Label28", kFind, 24, 176, "All found files on your system:"),
    LabelAt("Label2", kFind, 720, 176, "Files Found"),
    LabelAt("Label3", kClient, 8, 16, "Server Adress :"),
    LabelAt("Label26", kClient, 8, 40, "Login Name :"),
    LabelAt("Label27", kClient, 8, 64, "Login Password :"),
    LabelAt("Label4", kClient, 8, 88, "Server Port :"),
    LabelAt("Label12", kClient, 232, 8, "Select or create a Download folder :"),
    LabelAt("Label25", kClient, 240, 40, "Select or create an extract folder :"),
    LabelAt("Label8", kClient, 408, 64, "Figure out to save to game directory or to alternative location"),
    LabelAt("Label6", kClient, 8, 224, "Server Addon List"),
    LabelAt("Label7", kClient, 408, 224, "Addon Mismatch List"),
    LabelAt("Label10", kHost, 8, 8, "On this page you can set up a Simple Addon server"),
    LabelAt("Label9", kHost, 8, 40, "Pick or create an upload directory :"),
    LabelAt("Label30", kHost, 144, 80, "Files in List"),
    LabelAt("Label34", kHost, 112, 320, "( This will clean-out the upload folder first !! )", Warning),
    LabelAt("Label21", kHost, 8, 352, "Files processed :"),
    LabelAt("Label20", kHost, 480, 0, "First select a folder from where you like to upload your addons"),
    LabelAt("Label22", kHost, 480, 16, "If there is NO list in the left window, click \"Sync List\" button"),
    LabelAt("Label23", kHost, 480, 32, "Then click the \"Pack and Copy\" button, only have to be done"),
    LabelAt("Label24", kHost, 480, 48, "At first use OR when you have new or updated addons."),
    LabelAt("Label11", kHost, 480, 64, "Then you can start your server."),
    LabelAt("Label31", kHost, 432, 88, "Files now in Upload folder:"),
    LabelAt("Label14", kHost, 456, 272, "Server Login :"),
    LabelAt("Label13", kHost, 456, 296, "Server Password :"),
    LabelAt("Label15", kHost, 456, 320, "Server port :"),
    LabelAt("Label16", kHost, 456, 344, "Server Status :"),
    LabelAt("Label32", kHost, 432, 376, "Server Log File"),

    // Edits
    Control{"edSelected", Kind::Edit, kFind, {208, 112, 369, 21}, "", "Label1"},
    Control{"Edit1", Kind::CountEdit, kFind, {656, 168, 57, 21}, "", "Label2"},
    Control{"Edit2", Kind::Edit, kClient, {96, 8, 113, 21}, "", "Label3"},
    Control{"Edit12", Kind::Edit, kClient, {96, 32, 113, 21}, "", "Label26"},
    Control{"Edit13", Kind::Edit, kClient, {96, 56, 113, 21}, "", "Label27", Masked},
    Control{"Edit3", Kind::Edit, kClient, {96, 80, 49, 21}, "", "Label4"},
    Control{"Edit10", Kind::Edit, kClient, {408, 8, 273, 21}, "", "Label12"},
    Control{"Edit11", Kind::Edit, kClient, {408, 40, 273, 21}, "", "Label25"},
    Control{"Edit15", Kind::CountEdit, kClient, {96, 216, 57, 21}, "", "Label6"},
    Control{"Edit4", Kind::Edit, kHost, {184, 32, 201, 21}, "", "Label9"},
    Control{"Edit5", Kind::CountEdit, kHost, {88, 72, 49, 21}, "", "Label30"},
    Control{"Edit14", Kind::CountEdit, kHost, {96, 344, 49, 21}, "", "Label21"},
    Control{"Edit6", Kind::Edit, kHost, {544, 264, 89, 21}, "", "Label14"},
    Control{"Edit7", Kind::Edit, kHost, {544, 288, 89, 21}, "", "Label13", Masked},
    Control{"Edit8", Kind::Edit, kHost, {544, 312, 57, 21}, "", "Label15"},
    Control{"Edit9", Kind::Edit, kHost, {544, 336, 57, 21}, "", "Label16"},

    // Buttons; those without bounds are never shown but their handlers run from others.
    Control{"Button1", Kind::Button, kFind, {592, 112, 75, 25}, "Browse"},
    Control{"Button2", Kind::Button, kFind, {200, 152, 193, 25}, "Find all .Pbo, .BiSign and .BiKey files "},
    Control{"Button4", Kind::Button, kFind, {408, 152, 75, 25}, "Save List"},
    Control{"Button3", Kind::Button, kFind, {496, 152, 75, 25}, "Open List"},
    Control{"Button5", Kind::Button, kClient, {8, 112, 105, 25}, "Connect To Server"},
    Control{"Button6", Kind::Button, kClient, {8, 144, 105, 25}, "Retrieve Server List"},
    Control{"Button17", Kind::Button, kClient, {8, 176, 105, 25}, "dissconnect"},
    Control{"Button15", Kind::Button, kClient, {704, 8, 75, 25}, "Browse"},
    Control{"Button16", Kind::Button, kClient, {704, 40, 75, 25}, "Browse"},
    Control{"Button21", Kind::Button, kClient, {408, 184, 105, 25}, "Download the Zip's"},
    Control{"Button22", Kind::Button, kClient, {528, 184, 105, 25}, "Extract the Zip's"},
    Control{"Button7", Kind::Button, kClient, {648, 184, 105, 25}, "Remove ZipFiles"},
    Control{"Button18", Kind::Button, kClient, {}, "Put List to stringgrid"},
    Control{"Button20", Kind::Button, kClient, {}, "Show Diff"},
    Control{"Button8", Kind::Button, kHost, {392, 32, 57, 25}, "Browse"},
    Control{"Button9", Kind::Button, kHost, {8, 72, 75, 25}, "Sync List"},
    Control{"Button11", Kind::Button, kHost, {8, 312, 89, 25}, "Pack And Copy"},
    Control{"Button12", Kind::Button, kHost, {656, 264, 75, 25}, "Start Server"},
    Control{"Button13", Kind::Button, kHost, {656, 304, 75, 25}, "Stop Server"},
    Control{"Button19", Kind::Button, kHost, {672, 360, 75, 25}, "Clear Log"},
    Control{"Button10", Kind::Button, kHost, {}, "ShowFiles"},
    Control{"Button14", Kind::Button, kHost, {}, "Save Server list"},

    // Page "FindArma"
    Control{"StringGrid1", Kind::Grid, kFind, {24, 192, 753, 281}, "", "Label28", HScrollNever, {462, 283}},
    // Page "Client Sync Addons"
    Control{"Memo3", Kind::Memo, kClient, {128, 112, 257, 89}, "", nullptr, VScrollAlways},
    Control{"StringGrid2", Kind::Grid, kClient, {8, 240, 385, 241}, "", "Label6", Plain, {218, 150, 220}},
    Control{"AbMeter2", Kind::Meter, kClient, {528, 217, 249, 15}},
    Control{"CheckListBox1", Kind::CheckList, kClient, {408, 240, 369, 241}, "", "Label7"},
    Control{"ListBox2", Kind::StringList, kClient, {}},
    // Page "Server Host Addons"
    Control{"CheckListBox2", Kind::CheckList, kHost, {8, 104, 377, 201}},
    Control{"Memo1", Kind::Memo, kHost, {8, 368, 377, 97}, "", nullptr, ReadOnly | NoWrap | VScrollAlways | HScrollAlways},
    Control{"AbMeter1", Kind::Meter, kHost, {8, 472, 377, 16}},
    Control{"ListBox1", Kind::StringList, kHost, {432, 104, 321, 153}, "", "Label31"},
    Control{"Memo2", Kind::Memo, kHost, {432, 392, 321, 94}, "", "Label32", ReadOnly | VScrollAlways},
    Control{"StringGrid3", Kind::Grid, kHost, {}, "", nullptr, Plain, {211, 151, 209}},
    // Page "Version": editable, never saved.
    Control{"Memo4", Kind::Memo, Page::Version, {16, 16, 393, 281}, kVersionNotes, nullptr, VScrollNever | HScrollNever},
};

}  // namespace

// Each of these returns a view of namespace-scope tables, so the references and spans stay valid
// for the whole run of the program.
const Window& MainWindow() { return kWindow; }
std::span<const Sheet> Pages() { return kPages; }
std::span<const Control> Controls() { return kControls; }

// A linear search over the whole table by exact name; if two controls shared a name, the first in
// table order would win. An unknown name throws std::out_of_range carrying that name, so a
// misspelt buddy label fails as soon as its accessible name is asked for.
const Control& ControlNamed(std::string_view name) {
    for (const Control& control : kControls) {
        if (name == control.name) return control;
    }
    throw std::out_of_range("no control named " + std::string(name));
}

// A buddy label wins over the control's own caption: Edit13 names Label27, so its accessible name
// is "Login Password :". Labels and buttons then use their own caption; a grid, memo, meter or
// list without a label falls back to its component name, so Memo1 is read out as "Memo1".
std::string_view AccessibleName(const Control& control) {
    if (control.label) return ControlNamed(control.label).caption;
    if (control.kind == Kind::Label || control.kind == Kind::Button) return control.caption;
    return control.name;
}

}  // namespace quorvel::layout
