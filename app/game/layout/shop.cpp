// The skin shop: the worn skin's stage, buying with gems or videos, and the tiles of the catalogue.
#include "app/game/layout/screens.h"
#include "shop/shop_manager.h"

using namespace platform;

namespace layout {

namespace {

Template ShopTile() {
    return Template{
        "ItemShop", [](GameObject& root) {
            Engine& e = root.engine();
            root.size = {220, 220};
            AddImage(&root, art::kShopTile)->raycastTarget = true;
            auto* item = root.AddComponent<ItemShop>();
            root.AddComponent<Button>()->AddListener([item] { item->EnventSelect(); });
            item->imgProduct = MakeImage(
                e, &root, {.name = "imgProduct", .pos = {0, 12}, .size = {170, 150}, .preserveAspect = true});
            item->iconLock =
                &MakeImage(e, &root,
                           {.name = "iconLock", .pos = {70, -70}, .size = {70, 70}, .sprite = art::kIconLock})
                     ->gameObject();
            root.SetActive(false);  // shown by the shop once its fields are set
        }};
}

}  // namespace

GameObject* BuildShop(Engine& e, GameObject* canvas, const DataShop& catalogue) {
    GameObject* p = Node(e, "panelShop", canvas, {0, 0}, kFullScreen);
    auto* shop = p->AddComponent<ShopManager>();
    shop->dataShop = catalogue;
    Ribbon(e, p, {0, 690}, {640, 160}, "Skins", 72);
    GameObject* close = MakeButton(e, p,
               {.name = "CloseShop",
                .pos = {-440, 850},
                .background = art::kRoundRed,
                .icon = art::kIconClose,
                .onClick = [shop] { shop->CloseShop(); }});

    GameObject* stage = Node(e, "stage", p, {0, 360}, {620, 440});
    AddImage(stage, art::kPanel);
    shop->imgCharShop =
        MakeImage(e, stage, {.name = "imgCharShop", .size = {400, 400}, .preserveAspect = true});

    // The purchase area: with gems, or with videos one at a time.
    GameObject* buy = Node(e, "btnBuy", p, {0, 80}, {900, 160});
    GameObject* gemButton = MakeButton(e, buy,
                                       {.name = "BuyWithGem",
                                        .pos = {-210, 0},
                                        .size = {380, 150},
                                        .background = art::kWideGreen,
                                        .onClick = [shop] { shop->BuyWithGem(); }});
    MakeImage(e, gemButton, {.name = "gem", .pos = {-110, 6}, .size = {90, 90}, .sprite = art::kGem});
    shop->txtPriceShop =
        MakeLabel(e, gemButton,
                  {.name = "txtPriceShop", .pos = {40, 8}, .size = {220, 110}, .text = "0", .fontSize = 60});
    GameObject* videoButton = MakeButton(e, buy,
                                         {.name = "BuyWithVideo",
                                          .pos = {210, 0},
                                          .size = {380, 150},
                                          .background = art::kWideOrange,
                                          .onClick = [shop] { shop->BuyWithVideo(); }});
    MakeImage(e, videoButton,
              {.name = "icon", .pos = {-110, 6}, .size = {90, 90}, .sprite = art::kIconVideo});
    shop->txtVideoShop = MakeLabel(
        e, videoButton,
        {.name = "txtVideoShop", .pos = {40, 8}, .size = {220, 110}, .text = "0/0", .fontSize = 60});
    buy->SetActive(false);
    shop->btnBuy = buy;

    // Tiles, four to a row: ten skins in three rows above the banner.
    GameObject* tiles = Node(e, "parentItem", p, {0, -420});
    shop->prfItemShop = ShopTile();
    shop->parentItem = tiles;
    auto* grid = tiles->AddComponent<GridLayout>();
    grid->columns = 4;
    grid->spacing = {250, 250};
    grid->first = {-375, 130};
    GameObject* border = Node(e, "boderSelect", p, {0, 0}, {220, 220});
    AddImage(border, art::kShopTileSelected);
    shop->boderSelect = border;
    p->AddComponent<KeyBindings>()->Bind({Key::Escape}, close);
    p->SetActive(false);
    return p;
}

}  // namespace layout
