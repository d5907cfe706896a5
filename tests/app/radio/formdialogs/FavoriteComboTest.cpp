/*
 * Drives the favourites combo on a real drop-down list: entries go in as pairs of text and mask,
 * and the selection is then made and read back by mask, not by index.
 */
#include "app/radio/StationListCtrl.h"
#include "app/radio/form/FavoriteComboButton.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

namespace {

class Parent : public CWnd {
public:
    Parent() { CreateEx(0, "FavoritesParent", "", WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0); }
};

} // namespace

TEST(FavoriteComboButton, SelectsByMaskAndFallsBackToTheFirstEntry)
{
    Parent parent;
    // Create below is given the same id, 1264, so the control has to exist under the parent first.
    ASSERT_NE(::CreateWindowEx(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, parent.m_hWnd, 1264,
                               nullptr),
              nullptr);
    CFavoriteComboButton favorites;
    ASSERT_TRUE(favorites.Create(&parent, 1264));
    favorites.Fill({{"Mostrar todos", 0}, {"Mostrar resultados de la busqueda", kSearchResultsMask}, {"Jazz", 1},
                    {"Rock", 2}});
    EXPECT_EQ(favorites.GetCount(), 4);
    EXPECT_EQ(favorites.Select(2), 2u);
    EXPECT_EQ(favorites.GetSelectedMask(), 2u);
    EXPECT_EQ(favorites.Select(kSearchResultsMask), kSearchResultsMask);
    // No entry has mask 8, so entry 0 is taken and its mask, 0, comes back.
    EXPECT_EQ(favorites.Select(8), 0u) << "an unknown mask selects the first entry";
    EXPECT_EQ(favorites.GetSelectedMask(), 0u);
}
