// The controller's page list: six pages, four with NoShortcuts, and no wizard at all when
// a page object cannot be had (the shipped allocator yields null instead of throwing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "model/setup_object.h"
#include "pages/page_ending.h"
#include "pages/page_intro.h"
#include "wizard/wizard.h"

namespace {
// Armed: the page allocation that is to fail, counted among allocations of a page's size
// (the summary page, which holds the run's journal, has a size of its own).
int failAtPage = -1;
}  // namespace

// Page objects are allocated with plain new, checked for null (-fcheck-new) as in setup.exe.
void* operator new(std::size_t size) {
    const bool page = size == sizeof(CPageIntro) || size == sizeof(CPageEnding);
    if (page && failAtPage >= 0 && failAtPage-- == 0) return nullptr;
    void* memory = std::malloc(size ? size : 1);
    if (!memory) throw std::bad_alloc();
    return memory;
}
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }

namespace {

int PageCount(const CWizard& wizard) {
    int count = 0;
    for (auto* node = wizard.pages.First(); node; node = wizard.pages.Next(node)) ++count;
    return count;
}

TEST(Controller, SixPagesOrFourWithoutShortcuts) {
    for (uint32_t noShortcuts : {0u, 1u}) {
        CSetup setup;
        setup.SetupOptions.NoShortcuts = noShortcuts;
        CWizard wizard(&setup);
        EXPECT_TRUE(wizard.Complete());
        EXPECT_EQ(noShortcuts ? 4 : 6, PageCount(wizard));
        EXPECT_EQ(wizard.pages.First(), wizard.current);
    }
}

TEST(Controller, AMissingPageMakesNoWizard) {
    for (int failing = 0; failing < 6; ++failing) {
        CSetup setup;
        setup.SetupOptions.NoShortcuts = 0;
        failAtPage = failing;
        CWizard wizard(&setup);
        failAtPage = -1;
        EXPECT_FALSE(wizard.Complete()) << failing;
        EXPECT_EQ(5, PageCount(wizard)) << failing;
    }
}

}  // namespace
