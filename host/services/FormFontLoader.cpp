/*
 * Sets the face name and character set of a window and of each of its controls, picking the face
 * from the session language and reaching every Font late-bound. setFormFont checks that it was
 * given a loaded window, picks one Face with faceFor, applies it to the window, then walks
 * Controls.Item(0 .. Count - 1) in order. describe exposes the same function as SetFrmFont, whose
 * language argument is optional.
 */
#include "services/FormFontLoader.h"

#include "services/HostContext.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

using automation::Args;
using automation::Variant;

constexpr std::string_view kSource = FormFontLoader::className;

// Gives one window or control the face; one without a font is left alone.
void applyFace(const Variant& element, const FormFontLoader::Face& face)
{
    const auto object = element.toObject();
    // The member check comes before the get, so a control without a Font property is passed over
    // instead of raising.
    if (!object || !object->hasMember("Font"))
        return;
    // Name and character set only: size, bold, italic and underline stay as
    // designed.
    const Variant font = automation::get(element, "Font");
    automation::put(font, "Name", Variant(face.name));
    automation::put(font, "Charset", Variant(face.charset));
}

}  // namespace

void FormFontLoader::setFormFont(const Variant& form, std::string_view language)
{
    // A value that is not an object raises ObjectRequired naming its type; an object reference
    // that is nothing raises ObjectNotSet.
    if (!form.isObject())
        raiseError(automation::err::ObjectRequired,
                   std::string("SetFrmFont needs a window, not ") + automation::typeName(form.type()), kSource);
    if (form.isNothing())
        raiseError(automation::err::ObjectNotSet, "SetFrmFont needs a loaded window, not nothing", kSource);
    const FormFontLoader::Face face = FormFontLoader::faceFor(language);
    applyFace(form, face);
    const Variant controls = automation::get(form, "Controls");
    const std::int32_t count = automation::get(controls, "Count").toInt32();
    // Count is read once before the walk; an error raised for one control ends the walk there,
    // with the window and the earlier controls already changed.
    for (std::int32_t i = 0; i < count; ++i)
        applyFace(automation::call(controls, "Item", i), face);
}

FormFontLoader::Face FormFontLoader::faceFor(std::string_view language)
{
    if (isChineseLanguage(language))
        return {std::string(kCjkFace), kChineseCharset};
    return {std::string(kLatinFace), kWesternCharset};
}

void FormFontLoader::describe(automation::Members<FormFontLoader>& m)
{
    namespace form_font_loader = budget::service::form_font_loader;
    m.method(form_font_loader::kSetFrmFont, 1, 2, [](FormFontLoader&, const Args& a) {
        // An omitted language reaches faceFor as the empty string.
        setFormFont(a[0], a.given(1) ? a.string(1) : std::string());
        return Variant();
    });
}

}  // namespace host
