#pragma once

// The gallery window: every kind of control with Chinese texts, wired so
// that a person can try them (the status line at the bottom tells what the
// models reported).

#include <memory>

#include "forms/Forms.h"

namespace gallery {

class GalleryWindow final : public forms::Window {
public:
    GalleryWindow();

    std::shared_ptr<forms::Toolbar> bar;
    std::shared_ptr<forms::Label> title;
    std::shared_ptr<forms::DropDownList> currency;
    std::shared_ptr<forms::TextBox> rate;
    std::shared_ptr<forms::TextBox> memo;
    std::shared_ptr<forms::CheckBox> items;
    std::shared_ptr<forms::CheckBox> foreign;
    std::shared_ptr<forms::CheckBox> quantity;
    std::shared_ptr<forms::Frame> method;
    std::shared_ptr<forms::OptionButton> lastYear;
    std::shared_ptr<forms::OptionButton> fixedRatio;
    std::shared_ptr<forms::Label> note;
    std::shared_ptr<forms::ImageList> images;
    std::shared_ptr<forms::ListView> accounts;
    std::shared_ptr<forms::Grid> grid;
    std::shared_ptr<forms::CommandButton> autoBudget;
    std::shared_ptr<forms::CommandButton> save;
    std::shared_ptr<forms::CommandButton> quit;
    std::shared_ptr<forms::Label> status;

private:
    void design();
    void wire();
    void tell(const std::string& what);
};

}  // namespace gallery
