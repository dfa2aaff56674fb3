// Reading the skin catalogue.
#include "shop/data_shop.h"

#include <stdexcept>

#include "platform/json/files.h"

// Turns the catalogue file into skins in file order, which matters because the shop uses an
// entry's position as its skin id, and either returns at least one skin or throws.
DataShop DataShop::Load(const std::string& path) {
    std::string full = platform::AssetPath(path);
    std::string error;
    auto j = platform::ReadJsonFile(full, &error);
    if (!j) throw std::runtime_error("skin catalogue " + error);
    DataShop shop;
    try {
        for (auto& s : j->at("skins")) {
            DetailDataShop d;
            d.aniProduct = platform::AnimatorController::Load(s.at("controller").get<std::string>());
            d.sprProduct = platform::SpriteCache::Load(s.at("picture").get<std::string>());
            d.priceProduct = s.value("price", 0);
            d.videoProduct = s.value("videos", 0);
            shop.dataShops.push_back(std::move(d));
        }
    } catch (const nlohmann::json::exception& e) {
        // A missing key or a value of the wrong type lands here and leaves as the same exception
        // type.
        throw std::runtime_error("skin catalogue " + full + ": " + e.what());
    }
    if (shop.dataShops.empty()) throw std::runtime_error("skin catalogue " + full + " lists no skin");
    return shop;
}
