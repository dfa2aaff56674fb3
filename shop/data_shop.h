// The skin catalogue: an ordered list of skins, entry 0 the default one that every player owns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/ui/ui.h"

struct DetailDataShop {
    std::shared_ptr<const platform::AnimatorController> aniProduct;  // drives the worm's segments
    platform::Sprite sprProduct;                                     // the skin's picture
    int priceProduct = 0;                                            // in gems
    int videoProduct = 0;                                            // rewarded videos that also buy it
};

struct DataShop {
    std::vector<DetailDataShop> dataShops;

    // Reads the catalogue file (relative to the assets folder): {"skins": [{"controller": path,
    // "picture": path, "price": n, "videos": n}, ...]}. Throws std::runtime_error naming the file.
    static DataShop Load(const std::string& path);
};
