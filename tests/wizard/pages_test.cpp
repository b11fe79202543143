// Every page's controls as the page builds them in the real dialog: class, text, style,
// id, rectangle and font, in creation order; the white band and header colouring; texts
// composed with 259-character names. The rectangles are the design's pixels at 96 DPI,
// scaled to the DPI the test runs at (the ctest entries run it at 96, 120 and 144).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "model/setup_object.h"
#include "pages/page_additional.h"
#include "pages/page_directory.h"
#include "pages/page_ending.h"
#include "pages/page_layout.h"
#include "pages/page_start_menu.h"
#include "wizard_host.h"

namespace {

// The font a row expects from WM_GETFONT: kNone expects no font set (a null handle), kDefault the
// stock DEFAULT_GUI_FONT, and kHeading and kLarge the HeadingFont and LargeFont handles of the
// setup the page was built from.
enum Font { kNone, kDefault, kHeading, kLarge };

// Sizes relative to the page's client size: value = fixed + widthFactor * W (or H); the
// fixed part is in pixels at 96 DPI.
struct Row {
    // Compared case-insensitively with what GetClassNameA returns for the created control.
    const char* className;
    const char* text;
    // Compared for exact equality with the window's style after WS_CHILD is added, so every bit
    // must be listed. A row without V expects the control to be created hidden.
    DWORD style;  // besides WS_CHILD
    DWORD exStyle;
    // Compared with GetDlgCtrlID; 0 for the statics the page never looks up.
    int id;
    // Design pixels scaled by AtDpi. A negative x counts from the page's right edge: x -64 at 144
    // DPI becomes -96, so with a client width of 720 the left edge is at 624.
    int x, y;
    // For example, width -100 with widthOfW 1 and a 480-pixel page at 96 DPI gives 380; at 144 DPI
    // it gives W - 150.
    int width, widthOfW;  // width = width + widthOfW * W
    // Height 0 with heightOfH 1 means the page's full client height.
    int height, heightOfH;
    Font font;
};

const DWORD V = WS_VISIBLE;

// The five controls every header page creates first, in this order: a white band the page's width
// by 65 high, a 64 x 64 picture flush right, an etched line at y 65 whose size is left to the
// system, then the title in the heading font and the subtitle, each stretched to the page width
// less a margin.
#define HEADER_ROWS(title, subtitle)                                                      \
    {"Static", "", V | SS_WHITERECT, 0, 0, 0, 0, 0, 1, 65, 0, kNone},                     \
    {"Static", "", V | SS_BITMAP, 0, 0, -64, 0, 64, 0, 64, 0, kNone},                     \
    {"Static", "", V | SS_ETCHEDHORZ, WS_EX_STATICEDGE, 0, 0, 65, 2, 1, 1, 0, kNone},     \
    {"Static", title, V, 0, IDC_HEADER_TITLE, 20, 5, -100, 1, 18, 0, kHeading},                       \
    {"Static", subtitle, V, 0, IDC_HEADER_SUBTITLE, 40, 24, -120, 1, 34, 0, kDefault}

// A full-page static first, then the 144 x 324 side picture at the left, with the texts starting
// at x 180 and ending 20 pixels short of the right edge.
const Row kWelcomeRows[] = {
    {"Static", "", V, 0, 0, 0, 0, 0, 1, 0, 1, kNone},
    {"Static", "", V | SS_BITMAP, 0, 0, 0, 0, 144, 0, 324, 0, kNone},
    {"Static", "Bienvenue dans l'assistant d'installation de Outil_Demo", V, 0, 0, 180, 30, -200, 1,
     75, 0, kLarge},
    {"Static",
     "Cet assistant vous aide à installer Outil Démo 2.5 sur votre ordinateur. \n\nIl est "
     "recommandé de fermer toutes les applications actives avant de continuer.",
     V, 0, 0, 180, 120, -200, 1, 80, 0, kDefault},
    {"Static", "Cliquez sur Suivant pour continuer ou sur Annuler pour quitter l'assistant.", V,
     0, 0, 180, 260, -200, 1, 45, 0, kDefault},
};

const Row kFolderRows[] = {
    HEADER_ROWS("Dossier d'installation",
                "Sélectionnez un répértoire où les fichiers doivent être installés."),
    {"Static", "L'assistant va installer Outil_Demo dans le dossier suivant :", V, 0, 0, 40, 80,
     400, 0, 16, 0, kDefault},
    {"Edit", "C:\\Outils\\Démo", V | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, IDC_FOLDER, 40, 100, 340, 0, 20, 0, kDefault},
    {"Button", "Parcourir", V | WS_TABSTOP, 0, IDC_BROWSE, 390, 100, 70, 0, 21, 0, kDefault},
};

const Row kStartMenuRows[] = {
    HEADER_ROWS("Raccourcis du menu Démarrer",
                "Précisez un nom de groupe où doit-on placer les raccourcis programmes."),
    {"Static",
     "L'assistant va créer les raccourcis des programmes dans le groupe du menu Démarrer "
     "suivant:",
     V, 0, 0, 40, 80, 340, 0, 34, 0, kDefault},
    {"Edit", "Groupe Démo", V | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, IDC_GROUP, 40, 115, 340, 0, 20, 0, kDefault},
    {"Button", " Créer un raccourcis programme dans le menu Démarrer.", V | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     IDC_START_MENU, 40, 145, 350, 0, 20, 0, kDefault},
    {"Button", " Créer un raccourcis programme dans le menu Programme.", V | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     IDC_PROGRAMS, 40, 165, 350, 0, 20, 0, kDefault},
};

// Three rows lack V: the association label, its hint and the list view, so the test expects these
// three controls to exist but to be hidden.
const Row kTasksRows[] = {
    HEADER_ROWS("Tâches supplémentaires",
                "Séléctionnez les tâches supplémentaires que doivent éffectuer."),
    {"Static", "Icônes supplémentaires :", V, 0, 0, 40, 80, 340, 0, 16, 0, kHeading},
    {"Button", " Créer une icône sur le bureau.", V | WS_TABSTOP | BS_AUTOCHECKBOX, 0, IDC_DESKTOP, 40, 105, 350, 0,
     20, 0, kDefault},
    {"Static", "Association fichier :", 0, 0, 0, 40, 140, 340, 0, 16, 0, kNone},
    {"Static", "Séléctionnez les extensions de fichier associées à votre programme :", 0, 0, 0,
     40, 165, 340, 0, 16, 0, kDefault},
    {"SysListView32", "", LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, WS_EX_CLIENTEDGE,
     IDC_ASSOCIATIONS, 40, 185, 200, 0, 115, 0, kDefault},
};

// The read-only summary uses CRLF line breaks, since a multi-line edit breaks lines only on
// "\r\n".
const Row kSummaryRows[] = {
    HEADER_ROWS("Prêt à installer",
                "L'assistant est prêt à installer Outil Démo 2.5 sur votre ordinateur."),
    {"Static", "Appuyer sur installer pour procéder à l'installation .", V, 0, 0, 40, 75, 350, 0,
     16, 0, kDefault},
    {"Edit",
     "Dossier d'installation:\r\n   C:\\Outils\\Démo\r\n\r\nRaccourcis à créer:\r\n   Icône sur "
     "le bureau.\r\n   Raccourcis menu programme.\r\n",
     V | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, IDC_SUMMARY, 40, 95,
     350, 0, 200, 0, kDefault},
};

const Row kSuccessRows[] = {
    {"Static", "", V, 0, 0, 0, 0, 0, 1, 0, 1, kNone},
    {"Static", "", V | SS_BITMAP, 0, 0, 0, 0, 144, 0, 324, 0, kNone},
    {"Static",
     "Félicitation !\nOutil Démo 2.5 est installé avec succès dans votre ordinateur.", V, 0, 0,
     180, 30, -200, 1, 45, 0, kDefault},
    {"Static", "Pour fermer l'assistant, cliquez sur Fermer. ", V, 0, 0, 180, 120, -200, 1, 60, 0,
     kDefault},
};

struct PageCase {
    const char* name;
    // Handed to WizardHost to open the wizard at this page: 0 is the welcome page and 5 the
    // success page.
    int position;  // in the six-page wizard
    const Row* rows;
    // The exact number of children the page must have; the loop below fails on both more and
    // fewer.
    size_t count;
};

// The name serves both as the page WaitForPage looks for and as the gtest parameter name.
const PageCase kPages[] = {
    {"bienvenue", 0, kWelcomeRows, sizeof kWelcomeRows / sizeof kWelcomeRows[0]},
    {"dossier", 1, kFolderRows, sizeof kFolderRows / sizeof kFolderRows[0]},
    {"menu", 2, kStartMenuRows, sizeof kStartMenuRows / sizeof kStartMenuRows[0]},
    {"taches", 3, kTasksRows, sizeof kTasksRows / sizeof kTasksRows[0]},
    {"resume", 4, kSummaryRows, sizeof kSummaryRows / sizeof kSummaryRows[0]},
    {"succes", 5, kSuccessRows, sizeof kSuccessRows / sizeof kSuccessRows[0]},
};

HFONT ExpectedFont(Font font, const CSetup& setup) {
    switch (font) {
        // A stock object has the same handle each time it is asked for, so comparing handles is
        // enough.
        case kDefault: return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        case kHeading: return setup.HeadingFont;
        case kLarge: return setup.LargeFont;
        default: return nullptr;
    }
}

// A length of the design at the DPI of the run.
int AtDpi(int designPixels) { return MulDiv(designPixels, ScreenDpi(), 96); }

class PageControls : public ::testing::TestWithParam<PageCase> {};

// Each instance opens the wizard directly at its page and walks that page's children against its
// table.
TEST_P(PageControls, MatchTheirTable) {
    const PageCase& page = GetParam();
    CSetup setup;
    DescribeDemo(&setup);
    WizardHost host(&setup, page.position);
    ASSERT_TRUE(host.Attached());
    const WizardDriver& wizard = host.Driver();
    // The page's controls are read only after the driver reports the page as current.
    ASSERT_TRUE(wizard.WaitForPage(page.name));

    RECT client;
    GetClientRect(wizard.Page(), &client);
    RECT dialogClient;
    GetClientRect(wizard.Dialog(), &dialogClient);
    EXPECT_EQ(dialogClient.right, client.right);
    // The page spans the dialog's width and leaves a band 46 design pixels high at the bottom: 69
    // pixels at 144 DPI.
    EXPECT_EQ(dialogClient.bottom - AtDpi(46), client.bottom);
    // At least the 480 x 358 the layouts are drawn for (8-point MS Sans Serif at 96 DPI).
    EXPECT_LE(AtDpi(480), dialogClient.right);
    EXPECT_LE(AtDpi(358), dialogClient.bottom);
    // A control parent, so that the dialog's Tab reaches the page's controls.
    EXPECT_EQ(WS_EX_CONTROLPARENT, GetWindowLongA(wizard.Page(), GWL_EXSTYLE));
    // The page comes first in the dialog's tab order, before Back, Next and Annuler.
    EXPECT_EQ(wizard.Page(), GetWindow(wizard.Dialog(), GW_CHILD));

    // GW_CHILD followed by GW_HWNDNEXT visits the children in z-order, which for children never
    // reordered is their creation order. The i-th control therefore meets the i-th row.
    size_t index = 0;
    for (HWND child = GetWindow(wizard.Page(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT), ++index) {
        // An assert, not an expect, so that page.rows is never read past its end.
        ASSERT_LT(index, page.count) << "more controls than the table has";
        const Row& row = page.rows[index];
        // Rows are numbered from 1 in failure messages.
        SCOPED_TRACE(std::string(page.name) + " row " + std::to_string(index + 1));
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        EXPECT_STRCASEEQ(row.className, className);
        EXPECT_EQ(row.text, WindowText(child));
        DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        // On a mismatch the actual style is printed in hex, so the differing bits can be read off.
        EXPECT_EQ(WS_CHILD | row.style, style) << std::hex << style;
        EXPECT_EQ(row.exStyle, static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)));
        EXPECT_EQ(row.id, GetDlgCtrlID(child));
        // A single-line path or name box takes as much as its 260-byte slot holds.
        if (lstrcmpiA(className, "Edit") == 0 && !(row.style & ES_MULTILINE)) {
            // 259 characters plus the terminator fill a 260-byte buffer.
            EXPECT_EQ(259, SendMessageA(child, EM_GETLIMITTEXT, 0, 0));
        }
        RECT box;
        GetWindowRect(child, &box);
        // The two POINTs of the RECT are converted from screen coordinates into the page's client
        // coordinates.
        MapWindowPoints(nullptr, wizard.Page(), reinterpret_cast<POINT*>(&box), 2);
        EXPECT_EQ(AtDpi(row.x) + (row.x < 0 ? client.right : 0), box.left);
        EXPECT_EQ(AtDpi(row.y), box.top);
        // An etched line gets its edge (WS_EX_STATICEDGE) and thickness from the system.
        if ((row.style & SS_TYPEMASK) != SS_ETCHEDHORZ) {
            EXPECT_EQ(AtDpi(row.width) + row.widthOfW * client.right, box.right - box.left);
            EXPECT_EQ(AtDpi(row.height) + row.heightOfH * client.bottom, box.bottom - box.top);
        }
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
        EXPECT_EQ(ExpectedFont(row.font, setup), font);
    }
    // Catches a page that creates fewer controls than its table lists.
    EXPECT_EQ(page.count, index);
}

INSTANTIATE_TEST_SUITE_P(AllPages, PageControls, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.name);
                         });

// Header texts stand on the white band; the other statics keep the dialog's colours.
// Side-image pages paint every static white.
TEST(PageColours, WhiteWhereTheLayoutIsWhite) {
    // An id of 0 stands for the page's first child: on the side-picture pages this is the
    // full-page static.
    const struct {
        int position;
        int id;
        bool white;
    } cases[] = {{1, IDC_HEADER_TITLE, true}, {1, IDC_HEADER_SUBTITLE, true}, {1, IDC_FOLDER, false}, {4, IDC_SUMMARY, false},
                 {2, IDC_START_MENU, false}, {0, 0, true}, {5, 0, true}};
    // Stock brushes are shared, so handle equality shows the page chose white.
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (const auto& c : cases) {
        CSetup setup;
        DescribeDemo(&setup);
        WizardHost host(&setup, c.position);
        ASSERT_TRUE(host.Attached());
        HWND page = host.Driver().Page();
        // The page creates its controls after the window exists, so the test waits for the first
        // child.
        ASSERT_TRUE(WaitUntil([&] { return GetWindow(page, GW_CHILD) != nullptr; }));
        HWND control = c.id ? GetDlgItem(page, c.id) : GetWindow(page, GW_CHILD);
        HDC dc = GetDC(control);
        // Sends WM_CTLCOLORSTATIC to the page just as the static would; the brush it returns and
        // the state it leaves in the DC show the page's colouring.
        LRESULT brush = SendMessageA(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(control));
        // Read before ReleaseDC, which gives the DC back to the system.
        COLORREF text = GetTextColor(dc);
        int mode = GetBkMode(dc);
        ReleaseDC(control, dc);
        SCOPED_TRACE("page " + std::to_string(c.position) + " id " + std::to_string(c.id));
        EXPECT_EQ(c.white, reinterpret_cast<HBRUSH>(brush) == white);
        if (c.white) {
            // Black text is checked only on white statics; the others keep the dialog's own
            // colours.
            EXPECT_EQ(RGB(0, 0, 0), text);
            EXPECT_EQ(TRANSPARENT, mode);
        }
    }
}

// Names of 259 characters are shown whole; the caption is cut to its 260-byte buffer.
class LongNames : public ::testing::Test {
protected:
    // Runs after construction, so the 259-character strings already exist. It overwrites three of
    // the demo's strings, and each copy takes 260 bytes with its terminator.
    void SetUp() override {
        DescribeDemo(&setup);
        lstrcpyA(setup.SetupStrings.AppName, app.c_str());
        lstrcpyA(setup.SetupStrings.DisplayName, display.c_str());
        lstrcpyA(setup.SetupStrings.InstallDir, folder.c_str());
    }

    const std::string app = std::string(259, 'A'), display = std::string(259, 'D');
    // "C:\" plus 256 characters, also 259 in total.
    const std::string folder = "C:\\" + std::string(256, 'F');
    CSetup setup;
};

TEST_F(LongNames, ComposedTextsHoldTheWholeName) {
    WizardHost host(&setup);
    ASSERT_TRUE(host.Attached());
    const WizardDriver& wizard = host.Driver();
    // The caption adds text around the 259-character name, so it is cut to the 259 characters its
    // buffer holds.
    EXPECT_EQ(259u, WindowText(wizard.Dialog()).size());  // the caption is cut to its buffer
    ASSERT_TRUE(wizard.WaitForPage(kWelcome));
    std::vector<std::string> texts = wizard.PageTexts();
    // Index 2 is the welcome page's large title, after the full-page static and the picture.
    EXPECT_EQ("Bienvenue dans l'assistant d'installation de " + app, texts.at(2));
    EXPECT_NE(std::string::npos, texts.at(3).find(display + " sur votre ordinateur."));

    ASSERT_TRUE(wizard.NextTo(kFolder));
    // Index 5 is the first control after the five header rows.
    EXPECT_EQ("L'assistant va installer " + app + " dans le dossier suivant :",
              wizard.PageTexts().at(5));
    EXPECT_EQ(folder, wizard.Text(IDC_FOLDER));
    // ASSERT inside the loop stops the test at the first page that fails to open.
    for (const char* page : {kStartMenu, kTasks, kSummary}) ASSERT_TRUE(wizard.NextTo(page));
    EXPECT_EQ("L'assistant est prêt à installer " + display + " sur votre ordinateur.",
              wizard.Text(IDC_HEADER_SUBTITLE));
    // A find result of 0 means the summary starts with this block, the whole folder included.
    EXPECT_EQ(0u, wizard.Text(IDC_SUMMARY).find("Dossier d'installation:\r\n   " + folder + "\r\n\r\n"));
}

TEST_F(LongNames, CongratulationHoldsTheWholeName) {
    // Opens at position 5, the success page, without going through the others.
    WizardHost host(&setup, 5);
    ASSERT_TRUE(host.Driver().WaitForPage(kSuccess));
    // Index 2 is the congratulation static, after the full-page static and the picture.
    EXPECT_EQ("Félicitation !\n" + display + " est installé avec succès dans votre ordinateur.",
              host.Driver().PageTexts().at(2));
}

}  // namespace
