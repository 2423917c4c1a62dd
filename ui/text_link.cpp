#include "ui/text_link.h"

#include "gui/static_string.h"
#include "gui/widgets.h"

namespace ui {

namespace {

constexpr localize::StaticString link_tooltip("text-link-open-url-tooltip", "Open URL '__URL__'");
constexpr localize::StaticString link_copy("text-link-open-url-copy-link", "Copy link");

}  // namespace

bool imgui_text_link_open_url(const char* label, const char* url)
{
    // The hidden id keeps the context-menu entry's identity whatever the text says.
    static const std::string copy_label = link_copy.str() + "###CopyLink";
    return ImGui::TextLinkOpenURL(label, url, link_tooltip.c_str(), copy_label.c_str());
}

}  // namespace ui
