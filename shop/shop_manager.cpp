// The shop and its tiles.
#include "shop/shop_manager.h"

#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "platform/store/prefs.h"
#include "screens/audio_manager.h"
#include "screens/ui_manager.h"
#include "services/manager_ads.h"

using namespace platform;

// Builds one tile per catalogue skin and carries a tap from tile to purchase. Tapping an unowned
// tile hands its picture and prices to UpdateDetailShop, which remembers the tile in itemShop; the
// buy handlers forward to that remembered tile. A completed purchase marks the tile owned, puts
// its skin on and returns through ShowDetail. Ownership and video progress are kept in InfoPlayer
// under keys made from the tile's id, while the worn skin lives in InfoPlayer::SkinPlayer until
// CloseShop stores it.
ShopManager* ShopManager::instance = nullptr;

namespace {
// The worn skin's picture; a stored index outside the catalogue shows the default skin.
Sprite WornPicture(const DataShop& shop) {
    const auto& skins = shop.dataShops;
    if (skins.empty()) return nullptr;
    // With four skins, a stored 4 or -1 gives entry 0 here; SkinPlayer itself is left unchanged.
    int worn = InfoPlayer::SkinPlayer >= 0 && InfoPlayer::SkinPlayer < static_cast<int>(skins.size())
                   ? InfoPlayer::SkinPlayer
                   : 0;
    return skins[static_cast<size_t>(worn)].sprProduct;
}

}  // namespace

void ShopManager::Awake() {
    instance = this;
}

void ShopManager::OnDestroy() {
    // Cleared only while it still points here, so a manager that registered later keeps its place.
    if (instance == this) instance = nullptr;
}

void ShopManager::Start() {
    // The tiles must exist before ShowDetail, which looks one up to hang the border on.
    LoadShop();
    ShowDetail(InfoPlayer::SkinPlayer);
    UpdateDetailShop(nullptr, true, WornPicture(dataShop), 0, 0);
}

void ShopManager::OnEnable() {
    if (ManagerAds::ins) ManagerAds::ins->HideBanner();
}

void ShopManager::OnDisable() {
    if (ManagerAds::ins) ManagerAds::ins->ShowBanner();
}

void ShopManager::LoadShop() {
    GameObject* holder = parentItem.get();
    if (!holder) return;
    for (size_t i = 0; i < dataShop.dataShops.size(); ++i) {
        const DetailDataShop& d = dataShop.dataShops[i];
        GameObject* tile = engine().Instantiate(prfItemShop, holder);
        if (ItemShop* item = tile->GetComponent<ItemShop>()) {
            item->id = static_cast<int>(i);
            item->price = d.priceProduct;
            if (Image* img = item->imgProduct.get()) img->sprite = d.sprProduct;
            item->sprChar = d.sprProduct;
            item->amountVideo = d.videoProduct;
            item->videoNow = InfoPlayer::GetInt(InfoPlayer::Key("VideoSkin", static_cast<int>(i)));
        }
        // A marker named after the skin, so that scripts reach the tile as ItemShop/<id>.
        engine().CreateObject(std::to_string(i), tile)->size = tile->size;
        // Activated after the fields are filled: ItemShop::OnEnable chooses its key by id, and a
        // tile still at the default id 0 would count as owned.
        tile->SetActive(true);
    }
}

// The id only places the border; the preview comes from SkinPlayer, so a caller changing skins
// must set that first. Passing a null item also drops the selection and hides the buy button.
void ShopManager::ShowDetail(int id) {
    UpdateDetailShop(nullptr, true, WornPicture(dataShop), 0, 0);
    GameObject* holder = parentItem.get();
    GameObject* border = boderSelect.get();
    // Relies on tile i being child i of the holder, the order in which LoadShop creates them.
    GameObject* tile = holder ? holder->Child(id) : nullptr;
    if (border && tile) {
        border->SetParent(tile, false);
        border->SetLocalPosition(Vec3{0, 0, 0});
    }
}

void ShopManager::UpdateDetailShop(ItemShop* item, bool isOpen, const Sprite& sprChar, int price, int video) {
    // Set before the early returns, so the buy handlers follow the latest selection even when
    // there is no button to update.
    itemShop = item;
    if (Image* preview = imgCharShop.get()) preview->sprite = sprChar;
    GameObject* buy = btnBuy.get();
    if (!buy) return;
    if (isOpen) {
        buy->SetActive(false);
        return;
    }
    buy->SetActive(true);
    if (Text* t = txtPriceShop.get()) t->text = std::to_string(price);
    // Two videos watched of five reads "2/5"; without an item the total is 0.
    if (Text* t = txtVideoShop.get())
        t->text = std::to_string(video) + "/" + std::to_string(item ? item->amountVideo : 0);
}

void ShopManager::BuyWithGem() {
    if (ItemShop* item = itemShop.get()) item->BuyWithPrice();
}

void ShopManager::BuyWithVideo() {
    if (ItemShop* item = itemShop.get()) item->BuyWithVideo();
}

void ShopManager::CloseShop() {
    InfoPlayer::SetInt("SkinPlayer", InfoPlayer::SkinPlayer);
    if (UiManager* ui = UiManager::instance) {
        ui->LoadPanel(ui->panelHome.get());
        AudioManager::Click();
        ui->ShowTitleHome();
    }
}

// ---------------------------------------------------------------- tiles

void ItemShop::OnEnable() {
    // Skin 0 is owned without any stored entry; the others count as owned only when the stored
    // value is exactly 1.
    isBuy = id == 0 ? 1 : InfoPlayer::GetInt(InfoPlayer::Key("Skin", id));
    if (isBuy == 1)
        if (GameObject* lock = iconLock.get()) lock->SetActive(false);
}

void ItemShop::EnventSelect() {
    AudioManager::Click();
    ShopManager* shop = ShopManager::instance;
    if (!shop) return;
    // An unowned skin is only previewed: SkinPlayer stays as it was, so closing the shop keeps the
    // old skin.
    if (isBuy != 1) {
        shop->UpdateDetailShop(this, false, sprChar, price, videoNow);
        return;
    }
    InfoPlayer::SkinPlayer = id;
    shop->ShowDetail(id);
}

// Records ownership and wears the skin, but neither flushes the store nor redraws the shop; both
// callers do that afterwards.
void ItemShop::Own() {
    InfoPlayer::SetInt(InfoPlayer::Key("Skin", id), 1);
    isBuy = 1;
    if (GameObject* lock = iconLock.get()) lock->SetActive(false);
    InfoPlayer::SkinPlayer = id;
}

namespace {
// A purchase is on the disk before it is shown as bought: the one moment the game waits for the
// store's writer (a few milliseconds), so that a crash right after the player sees the skin
// unlocked cannot take it back.
void StorePurchase() {
    PrefStore::Current().Flush();
}
}  // namespace

void ItemShop::BuyWithPrice() {
    // Having exactly the price is enough: 50 gems buy a skin costing 50.
    if (InfoPlayer::GemPlayer < price) return;
    Own();
    if (MapManager::instance) MapManager::instance->UpdateGem(false, price);
    // Comes after both Own and the gem update, so a single flush follows the whole purchase.
    StorePurchase();
    if (ShopManager::instance) ShopManager::instance->ShowDetail(id);
}

void ItemShop::BuyWithVideo() {
    if (!ManagerAds::ins) return;
    ManagerAds::ins->ShowRewarded([this](bool watched) {
        if (!watched) return;
        ++videoNow;
        // With amountVideo 3 and 2 already counted, this view makes 3 and unlocks the skin. That
        // last count is not written, since the "Skin" entry now records the result.
        if (videoNow == amountVideo) {
            Own();
            StorePurchase();
            if (ShopManager::instance) ShopManager::instance->ShowDetail(id);
            return;
        }
        // Partial progress is stored so that LoadShop can read it back into videoNow when the
        // tiles are next built.
        InfoPlayer::SetInt(InfoPlayer::Key("VideoSkin", id), videoNow);
        if (ShopManager::instance)
            ShopManager::instance->UpdateDetailShop(this, false, sprChar, price, videoNow);
    });
}
