/*
 * Builds the Qt window of a tabbed sheet and moves control between its pages. Build gives each
 * page an empty holder of fixed size in a tab widget, and Activate puts the page's own window into
 * its holder when the page is first shown. A tab click and SetActivePage both travel through the
 * tab widget's currentChanged signal to OnTabChanged, which asks the page being left before the
 * next is activated; switching_ mutes that route while the code moves tabs itself. Buttons and
 * keys meet in PressButton, which consults the pages and closes through EndDialog. Tab order and
 * pages_ must stay in step.
 */
#include "platform/ui/PropertySheet.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "platform/ui/PropertyPage.h"
#include "platform/ui/QtControls.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {

// The top-level window of a modeless or modal sheet.
class SheetWidget : public QDialog {
 public:
  SheetWidget(PropertySheet& sheet, QWidget* parent) : QDialog(parent), sheet_(sheet) {}

 protected:
  // The sheet sees the key first. QDialog would reject on Escape and click the default button on
  // Enter, so it gets only the keys left unhandled.
  void keyPressEvent(QKeyEvent* e) override {
    bool handled = false;
    sheet_.HandleKey(VirtualKeyOf(e->key()), handled);
    if (!handled) QDialog::keyPressEvent(e);
  }

 private:
  PropertySheet& sheet_;
};

namespace {

PropertySheet::ModalHook& TestHook() {
  static PropertySheet::ModalHook hook;
  return hook;
}

// Finds the tab widget by the object name Build gives it. Null means there is no window yet, which
// callers use as their test for that.
QTabWidget* TabsOf(QWidget* root) {
  return root != nullptr ? root->findChild<QTabWidget*>(QStringLiteral("tabs")) : nullptr;
}

QPushButton* ButtonOf(QWidget* root, const char* name) {
  return root != nullptr ? root->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

// The page area: the largest page of the sheet, each in its own dialog units.
QSize PageArea(const std::vector<PropertyPage*>& pages) {
  QSize area(0, 0);
  for (const PropertyPage* page : pages) {
    const DialogUnits units = DialogUnits::Of(FontFor(page->Template().font));
    // Width and height grow separately: pages of 200x100 and 150x180 pixels give an area of
    // 200x180. No pages give 0x0.
    area = area.expandedTo(QSize(units.X(page->Template().cx), units.Y(page->Template().cy)));
  }
  return area;
}

}  // namespace

PropertySheet::PropertySheet(std::string caption, Window* parent, int selectPage)
    : caption_(std::move(caption)), firstPage_(selectPage) {
  SetOwner(parent);
}

PropertySheet::~PropertySheet() {
  // Pages outlive the sheet's window; they lose theirs with it.
  for (PropertyPage* page : pages_) {
    page->DestroyWindow();
    // GetSheet() then answers null rather than pointing at a sheet that is gone.
    page->sheet_ = nullptr;
  }
}

// Hands back the former hook, so a test can put it back when done.
PropertySheet::ModalHook PropertySheet::SetModalHook(ModalHook hook) {
  return std::exchange(TestHook(), std::move(hook));
}

void PropertySheet::AddPage(PropertyPage* page) {
  if (page == nullptr) return;
  page->sheet_ = this;
  pages_.push_back(page);
  if (QTabWidget* tabs = TabsOf(Widget())) {
    // The window already exists, so the page gets its tab now; otherwise Build makes the tabs from
    // pages_ later.
    auto* holder = new QWidget();
    holder->setFixedSize(PageArea(pages_));
    tabs->addTab(holder, QString::fromStdString(page->Caption()));
    if (active_ < 0) Activate(0);
  }
}

void PropertySheet::ForgetPage(PropertyPage* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return;
  pages_.erase(pages_.begin() + index);
  if (QTabWidget* tabs = TabsOf(Widget())) {
    // Removing a tab can make another one current and emit currentChanged, which must not reach
    // OnTabChanged while active_ still counts the removed page.
    switching_ = true;
    QWidget* holder = tabs->widget(index);
    tabs->removeTab(index);
    // removeTab only takes the holder out of the tabs and leaves it alive, so it is deleted by
    // hand.
    delete holder;
    switching_ = false;
  }
  // With page 2 active, removing page 0 moves active_ to 1, removing page 3 leaves it at 2, and
  // removing page 2 itself leaves no active page.
  if (active_ == index) {
    active_ = -1;
  } else if (active_ > index) {
    --active_;
  }
}

PropertyPage* PropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

bool PropertySheet::Build(QWidget* parentWidget, Mode mode) {
  if (HasWindow()) return false;
  mode_ = mode;
  // The same sheet can be run again after DoModal has destroyed its window, so the outcome of the
  // earlier run is cleared.
  ended_ = false;
  result_ = 0;
  QWidget* root = nullptr;
  if (mode == Mode::Child) {
    root = new QWidget(parentWidget);
  } else {
    auto* dialog = new SheetWidget(*this, parentWidget);
    // CustomizeWindowHint drops the default title bar buttons; only the title, system menu and
    // close box named here remain.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(QString::fromStdString(caption_));
    root = dialog;
  }
  // Set before the layout is made, because the margin below is measured in dialog units of this
  // font.
  if (!pages_.empty()) root->setFont(FontFor(pages_.front()->Template().font));
  Impl().Attach(root, root);

  auto* tabs = new QTabWidget(root);
  tabs->setObjectName(QStringLiteral("tabs"));
  tabs->setUsesScrollButtons(true);
  const QSize area = PageArea(pages_);
  for (PropertyPage* page : pages_) {
    // Holders go in by the order of pages_, so a tab index is also a page index. They stay empty
    // until Activate.
    auto* holder = new QWidget();
    holder->setFixedSize(area);
    tabs->addTab(holder, QString::fromStdString(page->Caption()));
  }
  if (wizard_) tabs->tabBar()->hide();

  auto* column = new QVBoxLayout(root);
  // The window follows the layout's size and cannot be resized by the user.
  column->setSizeConstraint(QLayout::SetFixedSize);
  if (mode == Mode::Child) {
    column->setContentsMargins(0, 0, 0, 0);
  } else {
    // Seven horizontal units serve for all four sides; with a baseX of 6 that is 42 / 4, rounded
    // to 11 pixels.
    const int margin = DialogUnits::Of(root->font()).X(7);
    column->setContentsMargins(margin, margin, margin, margin);
  }
  column->addWidget(tabs);
  if (mode == Mode::Modal) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto add = [root, row](const char* name, const char* text) {
      auto* button = new QPushButton(QString::fromLatin1(text), root);
      // UpdateButtons finds the wizard's buttons again by these names.
      button->setObjectName(QString::fromLatin1(name));
      button->setAutoDefault(false);
      row->addWidget(button);
      return button;
    };
    if (wizard_) {
      QObject::connect(add("back", "< Back"), &QPushButton::clicked, root, [this] { PressButton(PSBTN_BACK); });
      QObject::connect(add("next", "Next >"), &QPushButton::clicked, root, [this] { PressButton(PSBTN_NEXT); });
      QObject::connect(add("finish", "Finish"), &QPushButton::clicked, root, [this] { PressButton(PSBTN_FINISH); });
      QObject::connect(add("cancel", "Cancel"), &QPushButton::clicked, root, [this] { PressButton(PSBTN_CANCEL); });
    } else {
      QPushButton* ok = add("ok", "OK");
      ok->setDefault(true);
      QObject::connect(ok, &QPushButton::clicked, root, [this] { PressButton(PSBTN_OK); });
      QObject::connect(add("cancel", "Cancel"), &QPushButton::clicked, root, [this] { PressButton(PSBTN_CANCEL); });
      QObject::connect(add("apply", "&Apply"), &QPushButton::clicked, root,
                       [this] { PressButton(PSBTN_APPLYNOW); });
    }
    column->addLayout(row);
  }
  // Connected only after the tabs are in, since adding the first tab already emits currentChanged
  // and would activate page 0 before the starting page is chosen.
  QObject::connect(tabs, &QTabWidget::currentChanged, root, [this](int index) { OnTabChanged(index); });

  active_ = -1;
  if (!pages_.empty()) {
    // A start page of 5 among three pages becomes 2, a negative one 0. Tab 0 is current already
    // and would give no signal, so the signal is muted and Activate called directly for every
    // start page.
    const int first = std::clamp(firstPage_, 0, GetPageCount() - 1);
    switching_ = true;
    tabs->setCurrentIndex(first);
    switching_ = false;
    Activate(first);
  }
  root->adjustSize();
  UpdateButtons();
  OnInitDialog();
  if (mode != Mode::Child) CenterWindow();
  return true;
}

bool PropertySheet::OnInitDialog() { return true; }

bool PropertySheet::CreateChild(Window* parent, int x, int y) {
  SetOwner(parent);
  QWidget* area = parent != nullptr ? parent->Impl().client.data() : nullptr;
  if (area == nullptr) return false;
  if (!Build(area, Mode::Child)) return false;
  Widget()->move(x, y);
  Widget()->show();
  return true;
}

bool PropertySheet::Create(Window* parent) {
  // Without a parent here, the owner given to the constructor stays.
  if (parent != nullptr) SetOwner(parent);
  return Build(OwnerTopLevel(GetOwner()), Mode::Modeless);
}

int PropertySheet::DoModal() {
  // Set before Build, because a page activated there may already call EndDialog, which chooses by
  // modal_ how to close.
  modal_ = true;
  if (!Build(OwnerTopLevel(GetOwner()), Mode::Modal)) {
    modal_ = false;
    return -1;
  }
  RunModal(static_cast<QDialog*>(Widget()), TestHook(), *this, ended_);
  modal_ = false;
  const int result = result_;
  DestroyWindow();
  // Pages lose their windows too, so the next run creates them afresh.
  for (PropertyPage* page : pages_) page->DestroyWindow();
  active_ = -1;
  return result;
}

// A modal window is closed with done(), which ends its loop; any other is only hidden and keeps
// its pages' windows. Without a window just the result is stored.
void PropertySheet::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  QWidget* w = Widget();
  if (w == nullptr) return;
  if (modal_) {
    static_cast<QDialog*>(w)->done(result);
  } else {
    w->hide();
  }
}

void PropertySheet::Activate(int index) {
  PropertyPage* page = GetPage(index);
  QTabWidget* tabs = TabsOf(Widget());
  if (page == nullptr || tabs == nullptr) return;
  if (!page->HasWindow()) {
    page->activatedBefore_ = false;
    page->CreateChild(tabs->widget(index));
  }
  if (QWidget* w = page->Widget()) w->show();
  // Set before OnSetActive, so a page that asks the sheet for the active page there finds itself.
  active_ = index;
  page->OnSetActive();
  UpdateButtons();
}

// The tab widget has already switched when this runs, so a refusal means switching back: with page
// 1 active and tab 3 clicked, a false from OnKillActive returns the tabs to 1 and active_ never
// changes.
void PropertySheet::OnTabChanged(int index) {
  if (switching_) return;
  if (index == active_) return;
  PropertyPage* leaving = GetPage(active_);
  if (leaving != nullptr && leaving->HasWindow() && !leaving->OnKillActive()) {
    switching_ = true;
    TabsOf(Widget())->setCurrentIndex(active_);
    switching_ = false;
    return;
  }
  Activate(index);
}

bool PropertySheet::SetActivePage(int index) {
  QTabWidget* tabs = TabsOf(Widget());
  if (index < 0 || index >= GetPageCount()) return false;
  if (tabs == nullptr) {
    firstPage_ = index;  // shown first when the window is made
    return true;
  }
  if (index == active_) return true;
  tabs->setCurrentIndex(index);
  // The signal runs OnTabChanged before setCurrentIndex returns, so active_ now tells whether the
  // shown page let go.
  return active_ == index;
}

void PropertySheet::SetTabCaption(int index, std::string_view caption) {
  if (PropertyPage* page = GetPage(index)) page->SetCaption(caption);
  if (QTabWidget* tabs = TabsOf(Widget()); tabs != nullptr && index >= 0 && index < tabs->count()) {
    tabs->setTabText(index, QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  }
}

std::string PropertySheet::GetTabCaption(int index) const {
  // The tab's text goes first, as a caption set on the page after its tab was made does not reach
  // the tab.
  if (QTabWidget* tabs = TabsOf(Widget()); tabs != nullptr && index >= 0 && index < tabs->count()) {
    return tabs->tabText(index).toStdString();
  }
  const PropertyPage* page = GetPage(index);
  return page != nullptr ? page->Caption() : std::string();
}

void PropertySheet::SetTitle(std::string_view title) {
  caption_ = std::string(title);
  SetWindowText(title);
}

void PropertySheet::SetWizardButtons(unsigned flags) {
  wizardButtons_ = flags;
  UpdateButtons();
}

void PropertySheet::UpdateButtons() {
  QWidget* root = Widget();
  if (!wizard_ || root == nullptr) return;
  QPushButton* back = ButtonOf(root, "back");
  QPushButton* next = ButtonOf(root, "next");
  QPushButton* finish = ButtonOf(root, "finish");
  if (back == nullptr || next == nullptr || finish == nullptr) return;
  // Finish takes the place of Next under either finish flag. PSWIZB_BACK | PSWIZB_DISABLEDFINISH,
  // which is 9, enables Back, hides Next and shows Finish greyed.
  const bool finishShown = (wizardButtons_ & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  back->setEnabled((wizardButtons_ & PSWIZB_BACK) != 0);
  next->setEnabled((wizardButtons_ & PSWIZB_NEXT) != 0);
  next->setVisible(!finishShown);
  finish->setVisible(finishShown);
  finish->setEnabled((wizardButtons_ & PSWIZB_FINISH) != 0);
  (finishShown ? finish : next)->setDefault(true);
}

void PropertySheet::PressButton(int button) {
  PropertyPage* page = GetActivePage();
  switch (button) {
    case PSBTN_OK:
    case PSBTN_APPLYNOW: {
      // The shown page must agree to be left before any page applies. The first OnApply that fails
      // stops the round and keeps the sheet open, with earlier pages already applied. Pages never
      // shown have no window and are skipped.
      if (page != nullptr && page->HasWindow() && !page->OnKillActive()) return;
      for (PropertyPage* p : pages_) {
        if (p->HasWindow() && !p->OnApply()) return;
      }
      if (button == PSBTN_OK) EndDialog(IDOK);
      return;
    }
    case PSBTN_CANCEL:
      for (PropertyPage* p : pages_) {
        if (p->HasWindow()) p->OnReset();
      }
      EndDialog(IDCANCEL);
      return;
    case PSBTN_BACK:
    case PSBTN_NEXT: {
      if (page == nullptr) return;
      const bool next = button == PSBTN_NEXT;
      if (!page->UpdateData(true)) return;
      const int answer = next ? page->OnWizardNext() : page->OnWizardBack();
      if (answer == -1) return;
      int target = active_ + (next ? 1 : -1);
      if (answer != 0) {
        // A template number that no page has leaves the target at -1, and the wizard stays where
        // it is.
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i) {
          if (GetPage(i)->TemplateId() == answer) target = i;
        }
      }
      // Back on the first page and Next on the last fall outside the range and do nothing.
      if (target >= 0 && target < GetPageCount()) SetActivePage(target);
      return;
    }
    case PSBTN_FINISH:
      if (page != nullptr && (!page->UpdateData(true) || !page->OnWizardFinish())) return;
      EndDialog(ID_WIZFINISH);
      return;
    default:
      return;
  }
}

void PropertySheet::OnClose() {
  if (mode_ == Mode::Modal) {
    PressButton(PSBTN_CANCEL);
  } else if (mode_ == Mode::Modeless) {
    ShowWindow(SW_HIDE);
  }
}

void PropertySheet::HandleKey(int virtualKey, bool& handled) {
  if (virtualKey == VK_ESCAPE) {
    handled = true;
    OnClose();
    return;
  }
  // In other modes Enter is left unhandled, since only a modal sheet has buttons.
  if (virtualKey != VK_RETURN || mode_ != Mode::Modal) return;
  handled = true;
  // A focused push button of this window gets Enter itself. Checkable ones are left out, as a
  // push-like check box would otherwise be toggled by it.
  if (auto* push = qobject_cast<QPushButton*>(QApplication::focusWidget());
      push != nullptr && !push->isCheckable() && push->window() == Widget()) {
    push->click();
    return;
  }
  // Otherwise Enter means OK, or in a wizard an enabled Finish before an enabled Next. With
  // neither enabled the key is still used up.
  if (!wizard_) {
    PressButton(PSBTN_OK);
  } else if ((wizardButtons_ & PSWIZB_FINISH) != 0) {
    PressButton(PSBTN_FINISH);
  } else if ((wizardButtons_ & PSWIZB_NEXT) != 0) {
    PressButton(PSBTN_NEXT);
  }
}

}  // namespace platform::ui
