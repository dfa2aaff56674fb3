// The skin shop: the worn skin's stage, buying with gems or videos, and the tiles of the catalogue.
#include <cctype>
#include <string>
#include "app/game/layout/controls.h"
#include "app/game/layout/screens.h"

#include "levels/info_player.h"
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
                e, &root, {.name = "imgProduct", .pos = {0, 18}, .size = {160, 132}, .preserveAspect = true});
            item->iconLock =
                &MakeImage(e, &root,
                           {.name = "iconLock", .pos = {-70, 68}, .size = {60, 60}, .sprite = art::kIconLock})
                     ->gameObject();
            // The skin's name on the strip under the window (the strip is tall enough for its
            // descenders above the frame), its price inside the window's top right, clear of
            // the window's rounded corner even with three digits.
            MakeLabel(e, &root,
                      {.name = "txtName",
                       .pos = {0, -72},
                       .size = {200, 40},
                       .fontSize = 28,
                       .style = LabelStyle::OnPanel});
            GameObject* price = Node(e, "price", &root, {26, 58}, {130, 44});
            MakeImage(e, price, {.name = "gem", .pos = {-40, 0}, .size = {36, 36}, .sprite = art::kGem});
            MakeLabel(e, price, {.name = "txtPrice", .pos = {14, 2}, .size = {80, 44}, .fontSize = 30});
            root.SetActive(false);  // shown by the shop once its fields are set
        }};
}

// A skin's name for its tile: its folder's name, capitalised.
std::string SkinName(const DetailDataShop& skin) {
    // Takes the part between the last two slashes. For "skins/default/head_idle.svg" end is 13 and
    // begin is 5, so the 7 characters from 6 on give "default", which is shown as "Classic". A
    // skin without a picture gives an empty name.
    std::string path = skin.sprProduct ? skin.sprProduct->path : std::string();
    size_t end = path.rfind('/');
    // With no slash at all there is no folder, and begin stays npos. The same happens for
    // "a/b.svg", where nothing precedes the only slash, so the name comes out empty.
    size_t begin = end == std::string::npos ? std::string::npos : path.rfind('/', end - 1);
    std::string name = begin == std::string::npos ? std::string() : path.substr(begin + 1, end - begin - 1);
    if (name == "default") return "Classic";
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// What the shop shows beside its rules: the names and prices on the tiles, a ring on the locked
// skin being previewed, and the gem button dimmed while the player has too few gems for it.
class ShopLooks : public Component {
  public:
    // Set by BuildShop after the component is added; Update checks each one before using it.
    Ref<GameObject> gemButton, previewRing;

    void Update() override {
        ShopManager* shop = ShopManager::instance;
        if (!shop) return;
        if (GameObject* tiles = shop->parentItem.get())
            for (auto& tile : tiles->Children()) {
                auto* item = tile->GetComponent<ItemShop>();
                if (!item || item->id < 0 || item->id >= static_cast<int>(shop->dataShop.dataShops.size()))
                    continue;
                if (auto* name = tile->FindDeep("txtName"))
                    name->GetComponent<Text>()->text =
                        SkinName(shop->dataShop.dataShops[static_cast<size_t>(item->id)]);
                if (auto* price = tile->FindDeep("price")) {
                    price->SetActive(item->isBuy != 1);
                    if (auto* t = price->FindDeep("txtPrice"))
                        t->GetComponent<Text>()->text = std::to_string(item->price);
                }
            }
        ItemShop* previewed = shop->itemShop.get();
        bool locked = previewed && previewed->isBuy != 1 && shop->btnBuy.get() && shop->btnBuy->ActiveSelf();
        if (GameObject* ring = previewRing.get()) {
            if (locked && ring->Parent() != &previewed->gameObject()) {
                ring->SetParent(&previewed->gameObject(), false);
                ring->SetLocalPosition(Vec3{0, 0, 0});
            }
            ring->SetActive(locked);
        }
        if (GameObject* gem = gemButton.get()) {
            bool affordable = !previewed || InfoPlayer::GemPlayer >= previewed->price;
            Color tint = affordable ? Color{} : Color{0.62f, 0.62f, 0.62f, 1};
            for (Image* img : {gem->GetComponent<Image>(),
                               gem->FindDeep("gem") ? gem->FindDeep("gem")->GetComponent<Image>() : nullptr})
                if (img) img->color = tint;
            if (Text* t = shop->txtPriceShop.get()) t->color = t->color->WithAlpha(affordable ? 1.0f : 0.6f);
        }
    }
};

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

    GameObject* stage = Node(e, "stage", p, {0, 380}, {620, 420});
    AddImage(stage, art::kPanel);
    shop->imgCharShop =
        MakeImage(e, stage, {.name = "imgCharShop", .size = {400, 400}, .preserveAspect = true});

    // The purchase area: with gems, or with videos one at a time.
    // Under the stage card, clear of its border.
    GameObject* buy = Node(e, "btnBuy", p, {0, 50}, {900, 160});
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
    GameObject* ring = Node(e, "previewRing", p, {0, 0}, {220, 220});
    AddImage(ring, art::kShopTilePreview);
    ring->SetActive(false);
    auto* looks = p->AddComponent<ShopLooks>();
    looks->gemButton = gemButton;
    looks->previewRing = ring;
    BindControls(p, {ControlScreen::Shop}, {close});
    p->SetActive(false);
    return p;
}

}  // namespace layout
