// Texts and images: what the renderer reads; the UI only derives tint and group alpha.
#include "core/world_impl.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace sf {

SF_COMPONENT(Text);
SF_COMPONENT(Image);

void Text::setText(std::string_view s) {
    if (s == text_) return;
    text_.assign(s.data(), s.size());  // reuses the capacity: no allocation when it fits
    ++version_;
    if (auto* h = WorldAccess::impl(world()).hooks) h->text(h->ctx, *this, text_);
}

void Text::describe(TypeInfo<Text>& t) {
    t.field("text", &Text::text_)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold)
        .field("raycastTarget", &Text::raycastTarget);
}

void Image::describe(TypeInfo<Image>& t) {
    t.field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget)
        .field("preserveAspect", &Image::preserveAspect)
        .field("imageType", &Image::type)  // "type" names the component in data
        .field("fillAmount", &Image::fillAmount);
}

}  // namespace sf
