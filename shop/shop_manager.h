// The skin shop: a tile per skin of the catalogue; skins are owned from the start, bought with
// gems, or earned with a number of rewarded videos; choosing an owned tile puts it on.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "shop/data_shop.h"

class ItemShop;

class ShopManager : public platform::Component {
  public:
    static ShopManager* instance;

    DataShop dataShop;
    platform::Template prfItemShop;
    platform::Ref<platform::GameObject> parentItem;
    platform::Ref<platform::GameObject> boderSelect;
    platform::Ref<platform::Image> imgCharShop;
    platform::Ref<platform::GameObject> btnBuy;
    platform::Ref<platform::Text> txtPriceShop, txtVideoShop;
    platform::Ref<ItemShop> itemShop;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void LoadShop();
    void ShowDetail(int id);
    void UpdateDetailShop(ItemShop* item, bool isOpen, const platform::Sprite& sprChar, int price, int video);
    void BuyWithGem();
    void BuyWithVideo();
    // Stores the worn skin and goes home.
    void CloseShop();
};

class ItemShop : public platform::Component {
  public:
    int id = 0;
    platform::Sprite sprChar;
    platform::Ref<platform::Image> imgProduct;
    platform::Ref<platform::GameObject> iconLock;
    int price = 0;
    int amountVideo = 0;
    int videoNow = 0;
    int isBuy = 0;

    void OnEnable() override;
    void EnventSelect();
    void BuyWithPrice();
    void BuyWithVideo();

  private:
    void Own();
};
