/*
 * Builds a window and its controls from a layout and drives how it is shown. The constructor turns
 * each layout entry into a control of its kind. Show and ShowModal pick the first focus. Closing,
 * dropped files and creation go through the application's userEvent or runModal. The form itself
 * is not in its own controls list.
 */
#include "TForm.h"

#include "ControlBackend.h"
#include "TApplication.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "TCheckListBox.h"
#include "TEdit.h"
#include "TGroupBox.h"
#include "TImage.h"
#include "TLabel.h"
#include "TRadioGroup.h"
#include "TSpeedButton.h"

namespace {

LayoutControl formDefinition(const Layout& layout) {
  LayoutControl def;
  def.name = layout.formName;
  def.kind = layout.formClass;
  def.text = layout.prop("caption");
  def.font = layout.font;
  // A zero client size means the layout gave only the outer size, which is used instead.
  def.width = layout.clientWidth ? layout.clientWidth : layout.outerWidth;
  def.height = layout.clientHeight ? layout.clientHeight : layout.outerHeight;
  def.props = layout.props;
  return def;
}

std::unique_ptr<TControl> makeControl(TForm* form, TControl* parent, const LayoutControl& def) {
  const std::string& k = def.kind;
  if (k == "TLabel") return std::make_unique<TLabel>(form, parent, def);
  if (k == "TButton") return std::make_unique<TButton>(form, parent, def);
  if (k == "TSpeedButton") return std::make_unique<TSpeedButton>(form, parent, def);
  if (k == "TImage") return std::make_unique<TImage>(form, parent, def);
  if (k == "TCheckListBox") return std::make_unique<TCheckListBox>(form, parent, def);
  if (k == "TRadioGroup") return std::make_unique<TRadioGroup>(form, parent, def);
  if (k == "TGroupBox") return std::make_unique<TGroupBox>(form, parent, def);
  if (k == "TCheckBox") return std::make_unique<TCheckBox>(form, parent, def);
  if (k == "TEdit") return std::make_unique<TEdit>(form, parent, def);
  // Any kind not listed above throws, so each kind a layout may name needs a line here.
  throw std::logic_error("unknown control kind " + k);
}

}  // namespace

TForm::TForm(TApplication& app, const Layout& layout)
    : TControl(this, nullptr, formDefinition(layout)), app_(app), layout_(layout) {
  for (const LayoutControl& def : layout.controls) {
    // FindControl sees only the controls already built, so a parent must come before its children
    // in the layout; a later or missing parent throws.
    TControl* parent = def.parent == layout.formName ? this : FindControl(def.parent);
    if (!parent) throw std::logic_error("control " + def.name + " has an unknown parent");
    controls_.push_back(makeControl(this, parent, def));
  }
}

TForm::~TForm() = default;

TControl* TForm::FindControl(const std::string& name) const {
  for (const auto& c : controls_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

void TForm::Show() {
  // The first showing focuses the first tab stop; later ones keep what had the focus.
  if (!activeControl_) {
    // Only focusable controls placed directly on the form compete. The lowest TabOrder wins, and
    // the strict < keeps the earliest in layout order among equals: tab orders 2, 0, 0 pick the
    // second control.
    for (const auto& c : controls_)
      if (c->CanFocus() && c->Parent() == this &&
          (!activeControl_ || c->TabOrder() < activeControl_->TabOrder()))
        activeControl_ = c.get();
  }
  visible_ = true;
  app_.Backend().showForm(*this);
}

int TForm::ShowModal() {
  ModalResult = mrNone;
  if (!activeControl_) {
    for (const auto& c : controls_)
      if (c->CanFocus() && c->Parent() == this &&
          (!activeControl_ || c->TabOrder() < activeControl_->TabOrder()))
        activeControl_ = c.get();
  }
  visible_ = true;
  // The handler that opened the form is still running: the form's own input must run.
  app_.runModal([this] { app_.Backend().showModal(*this); });
  // A backend that returns early (none has a loop to wait in) leaves the form closed.
  visible_ = false;
  return ModalResult;
}

void TForm::Hide() {
  // Hiding a form that is already hidden does not reach the backend a second time.
  if (!visible_) return;
  visible_ = false;
  app_.Backend().hideForm(*this);
}

void TForm::userClose() {
  if (app_.MainForm() == this) {
    app_.Terminate();
  } else {
    Hide();
  }
}

void TForm::userDropFiles(const std::vector<std::string>& paths) {
  // With no handler or no paths there is nothing to report, so the application is not entered.
  if (!OnDropFiles || paths.empty()) return;
  app_.userEvent([this, &paths] { OnDropFiles(this, paths); });
}

void TForm::DoCreate() {
  app_.userEvent([this] {
    if (OnCreate) OnCreate(this);
  });
}
