// Fuzz target: the settings file as Dear ImGui receives it at start-up. The program hands the
// library only the window entries of the file (ini::dear_imgui_window_entries); the library
// reads them, applies each to a window of that name when the window begins, and writes its
// settings back at shutdown. Whatever the bytes, none of this may crash or allocate wildly (the
// library trusts its table entries: a negative column count crashed it before they were left
// out). Runs without a window: a context with a built font atlas draws nothing.
#include "settings/ini_file.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ImFontAtlas* const atlas = [] {
        auto* fonts = new ImFontAtlas();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        return fonts;
    }();
    const std::string text =
        ini::dear_imgui_window_entries(std::string_view(reinterpret_cast<const char*>(data), size), {});

    ImGuiContext* const context = ImGui::CreateContext(atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280.f, 720.f);
    io.DeltaTime = 1.f / 60.f;
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());

    // Every window the text names begins once, which applies its entry.
    std::vector<std::string> names;
    for (std::size_t at = text.find("[Window]["); at != std::string::npos; at = text.find("\n[Window][", at + 1))
    {
        const std::size_t begin = text.find("[Window][", at) + 9;
        const std::size_t end = text.find('\n', begin);
        names.push_back(text.substr(begin, end - begin - 1));  // without the closing ']'
    }
    ImGui::NewFrame();
    for (const std::string& name : names)
    {
        if (name.c_str()[0] == '\0') { continue; }  // the program has no window without a name
        ImGui::Begin(name.c_str());
        ImGui::TextUnformatted("x");
        ImGui::End();
    }
    ImGui::Render();
    std::size_t written = 0;
    (void)ImGui::SaveIniSettingsToMemory(&written);
    ImGui::DestroyContext(context);
    return 0;
}
