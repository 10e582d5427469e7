// The form resource service: SetFrmFont on a real window model with the
// kinds of controls the component's windows hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowServicesFixture.h"
#include "automation/ClassRegistry.h"
#include "forms/Forms.h"
#include "services/FormFontLoader.h"

namespace servicetest {
namespace {

using automation::Variant;

// The font one control must end up with: its name, its array index (-1 for a control that is not
// an array element), and the size, bold and italic it was designed with, which the service has to
// leave alone.
struct Design {
    std::string control;
    int index;
    double size;
    bool bold;
    bool italic;
};

// A window designed as the component's are: "宋体" in character set 134,
// 11.25 pt on the window, 9 pt on the controls, a bold label and a control
// array element, a control inside a frame, and an image list without a font.
class FontedWindow {
public:
    // The frame is added before txtItem because txtItem is placed inside it. The image list gets
    // no design() call and is not listed in designs(), so its font is never checked.
    FontedWindow() : window(std::make_shared<forms::Window>("frmTest"))
    {
        design(*window, 11.25, false, false);
        auto frame = window->add<forms::Frame>("frmEdit");
        design(*frame, 9, false, false);
        design(*window->add<forms::Label>("lbAcct"), 9, true, false);
        design(*window->addElement<forms::Label>("Label1", 3), 9, false, false);
        design(*window->add<forms::TextBox>("txtItem", frame.get()), 9, false, false);
        design(*window->add<forms::CommandButton>("BtnSave"), 10.5, false, true);
        design(*window->add<forms::CheckBox>("chkItem"), 9, false, false);
        design(*window->add<forms::DropDownList>("Combcy"), 9, false, false);
        design(*window->add<forms::ListView>("lv"), 9, false, false);
        design(*window->add<forms::Grid>("vaSp1"), 9, false, false);
        window->add<forms::ImageList>("ImageList1");
    }

    std::shared_ptr<forms::Window> window;

    // Repeats the constructor's per-control design as data for the tests. The window itself is
    // left out because its 11.25 pt is checked on its own. A control added to the constructor but
    // not here is never checked.
    static const std::vector<Design>& designs()
    {
        static const std::vector<Design> d = {
            {"frmEdit", -1, 9, false, false}, {"lbAcct", -1, 9, true, false},     {"Label1", 3, 9, false, false},
            {"txtItem", -1, 9, false, false}, {"BtnSave", -1, 10.5, false, true}, {"chkItem", -1, 9, false, false},
            {"Combcy", -1, 9, false, false},  {"lv", -1, 9, false, false},        {"vaSp1", -1, 9, false, false},
        };
        return d;
    }

private:
    // Every element starts with the same face and character set 134 but with its own size and
    // style, so a test can tell whether the service changed only the face and character set.
    static void design(forms::Element& e, double size, bool bold, bool italic)
    {
        e.setFontName("宋体");
        e.setFontSize(size);
        e.setFontBold(bold);
        e.setFontItalic(italic);
        e.setFontCharset(134);
    }
};

// SetUp registers the host services before each test so that service() can create the loader by
// its class name.
class FormFontLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { host::registerHostServices(); }
    static Variant service() { return Variant(automation::createObject("Dunmere.DunmereLoader")); }
};

TEST_F(FormFontLoaderTest, EveryControlTakesTheFaceOfTheLanguageAndKeepsItsDesign)
{
    // Language codes are matched in either case. CHS, CHT, zh_CN and the empty string take the
    // Chinese face with character set 134. Any other code, DE included, takes the English face
    // with character set 0.
    struct Case {
        const char* language;
        const char* face;
        std::int32_t charset;
    };
    const Case cases[] = {
        {"CHS", "WenQuanYi Micro Hei", 134},
        {"chs", "WenQuanYi Micro Hei", 134},
        {"CHT", "WenQuanYi Micro Hei", 134},
        {"zh_CN", "WenQuanYi Micro Hei", 134},
        {"", "WenQuanYi Micro Hei", 134},
        {"EN", "DejaVu Sans", 0},
        {"en", "DejaVu Sans", 0},
        {"DE", "DejaVu Sans", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("language \"") + c.language + "\"");
        // A new window for each case, so one language's result cannot carry over into the next.
        FontedWindow design;
        automation::call(service(), "SetFrmFont", Variant(design.window), c.language);

        const auto& own = design.window->font();
        EXPECT_EQ(own.name, c.face);
        EXPECT_EQ(own.charset, c.charset);
        EXPECT_DOUBLE_EQ(own.size, 11.25) << "the window keeps its design size";
        for (const auto& d : FontedWindow::designs()) {
            SCOPED_TRACE(d.control);
            // find takes the array index as well as the name, so Label1 is found as element 3 and
            // every other control with -1.
            const forms::Control* control = design.window->find(d.control, d.index);
            ASSERT_NE(control, nullptr);
            const auto& font = control->font();
            EXPECT_EQ(font.name, c.face);
            EXPECT_EQ(font.charset, c.charset);
            EXPECT_DOUBLE_EQ(font.size, d.size);
            EXPECT_EQ(font.bold, d.bold);
            EXPECT_EQ(font.italic, d.italic);
        }
    }
}

TEST_F(FormFontLoaderTest, ASecondLanguageReplacesTheFirstAndSizesStay)
{
    FontedWindow design;
    const Variant fonts = service();
    automation::call(fonts, "SetFrmFont", Variant(design.window), "CHS");
    // The same service object and window are used for both calls. EN after CHS must overwrite both
    // the face and the character set, while the label's designed 9 pt and bold survive both
    // passes.
    automation::call(fonts, "SetFrmFont", Variant(design.window), "EN");
    const auto& label = design.window->control<forms::Label>("lbAcct").font();
    EXPECT_EQ(label.name, "DejaVu Sans");
    EXPECT_EQ(label.charset, 0);
    EXPECT_DOUBLE_EQ(label.size, 9);
    EXPECT_TRUE(label.bold);
}

TEST_F(FormFontLoaderTest, SomethingOtherThanAWindowIsRefused)
{
    struct Case {
        const char* name;
        Variant form;
        std::int32_t number;
    };
    // A null object reference raises ObjectNotSet. A string or an empty Variant, which are not
    // objects at all, raise ObjectRequired. In every case the description must name SetFrmFont,
    // and the source must be the service's class name.
    const Case cases[] = {
        {"nothing", Variant::nothing(), automation::err::ObjectNotSet},
        {"a text", Variant("frmBudget"), automation::err::ObjectRequired},
        {"empty", Variant(), automation::err::ObjectRequired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            automation::call(service(), "SetFrmFont", c.form, "CHS");
            // Reached only when the call returns without raising, which counts as a failure.
            ADD_FAILURE() << "no error";
        } catch (const automation::Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description();
            EXPECT_NE(e.description().find("SetFrmFont"), std::string::npos) << e.description();
            EXPECT_EQ(e.source(), "Dunmere.DunmereLoader");
        }
    }
}

}  // namespace
}  // namespace servicetest
