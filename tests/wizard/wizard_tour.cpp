// The screenshot tour of the main job: walks a setup.exe through the whole installation
// with the wizard driver, then its uninst.exe, and saves a picture of every page and
// message box as NN-name.bmp (converted to PNG by scripts/run.sh).
//     wizard_tour.exe <setup.exe> <output folder>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pages/page_directory.h"
#include "temp_folder.h"
#include "wizard_driver.h"

namespace {

int shotNumber = 0;

std::vector<char> CaptureScreen(const RECT& box, BITMAPINFOHEADER* header) {
    int width = box.right - box.left, height = box.bottom - box.top;
    ZeroMemory(header, sizeof *header);
    header->biSize = sizeof *header;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    std::vector<char> bits(static_cast<size_t>(((width * 3 + 3) & ~3) * height));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
    SelectObject(memory, old);
    GetDIBits(memory, bitmap, 0, height, bits.data(), reinterpret_cast<BITMAPINFO*>(header),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bits;
}

// Saves the window once two captures in a row agree, so the picture is fully painted.
bool SaveShot(HWND window, const std::string& folder, const char* name) {
    RECT box;
    GetWindowRect(window, &box);
    BITMAPINFOHEADER header;
    std::vector<char> bits = CaptureScreen(box, &header), again;
    WaitUntil([&] {
        Sleep(150);  // spacing between the two captures compared
        again = CaptureScreen(box, &header);
        bool same = again == bits;
        bits.swap(again);
        return same;
    }, 10000);
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\%02d-%s.bmp", folder.c_str(), ++shotNumber, name);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + bits.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(bits.data(), bits.size());
    std::printf("%s\n", path);
    return WriteWholeFile(path, bytes);
}

const struct {
    const char* page;
    const char* shot;
} kPageShots[] = {{kWelcome, "bienvenue"}, {kFolder, "dossier"}, {kStartMenu, "menu-demarrer"},
                  {kTasks, "taches"}, {kSummary, "resume"}};

// Walks the wizard up to the summary page; returns the folder shown on the folder page.
std::string WalkToSummary(const WizardDriver& wizard, const std::string& out) {
    std::string installFolder;
    for (const auto& step : kPageShots) {
        if (wizard.PageName() != step.page) {
            if (step.page == kStartMenu || step.page == kTasks) continue;  // NoShortcuts
            if (!wizard.NextTo(step.page) && !wizard.WaitForPage(step.page)) continue;
        }
        if (step.page == kFolder) installFolder = wizard.Text(IDC_FOLDER);
        SaveShot(wizard.Dialog(), out, step.shot);
        if (step.page != kSummary) {
            HWND before = wizard.Page();
            wizard.Next();
            WaitUntil([&] { return wizard.Page() != before && !wizard.PageName().empty(); });
        }
    }
    return installFolder;
}

// The uninstaller: its question (answered Yes) and its success message.
int TourUninstaller(const std::string& uninstaller, const std::string& out) {
    SetupProcess process(uninstaller);
    if (!process.Started()) return 1;
    const char* shots[] = {"desinstallation-question", "desinstallation-terminee"};
    const int answers[] = {IDYES, IDOK};
    for (int i = 0; i < 2; ++i) {
        HWND box = WaitForProcessDialog(process.Id(), 60000);
        if (!box) return 1;
        SaveShot(box, out, shots[i]);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(answers[i], BN_CLICKED), 0);
        WaitUntil([&] { return !IsWindow(box); });
    }
    return process.WaitForExit() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wizard_tour <setup.exe> <output folder>\n");
        return 2;
    }
    std::string out = argv[2];
    CreateDirectoryA(out.c_str(), nullptr);
    SetupProcess setup(argv[1]);
    HWND dialog = WaitForProcessDialog(setup.Id(), 60000);
    if (!dialog) return 1;
    WizardDriver wizard;
    if (!wizard.Attach(WindowText(dialog), setup.Id())) return 1;
    wizard.WaitForPage(kWelcome);
    std::string installFolder = WalkToSummary(wizard, out);

    wizard.Next();  // "Installer"
    WaitUntil([&] { return wizard.PageName() == kSuccess || wizard.WaitForMessageBox(0); },
              180000);
    if (wizard.PageName() != kSuccess) {
        // The installation did not complete: show why, then quit.
        if (HWND box = wizard.WaitForMessageBox(5000)) SaveShot(box, out, "message");
        wizard.AnswerMessageBox(IDOK, nullptr, 5000);
        wizard.Press(IDCANCEL);
        if (HWND box = wizard.WaitForMessageBox(30000)) SaveShot(box, out, "question");
        wizard.AnswerMessageBox(IDYES, nullptr, 30000);
        return 1;
    }
    SaveShot(wizard.Dialog(), out, "succes");
    wizard.Next();  // "Fermer"
    if (!setup.WaitForExit()) return 1;
    return TourUninstaller(installFolder + "\\uninst.exe", out);
}
