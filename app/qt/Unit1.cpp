#include "app/qt/Unit1.h"

#include <QCloseEvent>
#include <QTabWidget>

#include "app/qt/QtFolderChooser.h"
#include "app/layout/WindowLayout.h"

namespace quorvel {

TForm1::TForm1(std::string settingsFile, std::string keyFile)
    : shell_(*this, [this] { catchUp(); }),
      logic_(std::make_unique<WindowLogic>(shell_, std::make_unique<QtFolderChooser>(this), std::move(settingsFile),
                                           std::move(keyFile))) {
    setObjectName("Form1");
    setAccessibleDescription("TForm1");
    buildPages();
    const layout::Bounds& bounds = layout::MainWindow().bounds;
    setAccessibleName(layout::MainWindow().title);
    setFixedSize(bounds.width, bounds.height);  // a fixed single border: not resizable
    move(bounds.x, bounds.y);
    pageControl_->setCurrentIndex(0);  // "FindArma"
    logic_->start();
}

TForm1::~TForm1() {
    // Hidden while the models its views read still exist: a window still shown at this point is
    // hidden by the base class, after the members are gone, and its tables would ask them again.
    hide();
    logic_.reset();  // before the log panes it writes into
}

void TForm1::catchUp() {
    for (ViewBinding* view : views_) view->catchUp();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (logic_->closeRequested()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace quorvel
