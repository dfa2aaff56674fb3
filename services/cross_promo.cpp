// Cross-promotion: the promo file, the icon chain, and the tiles.
#include "services/cross_promo.h"

#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/json/record.h"
#include "platform/log/log.h"
#include "platform/net/http.h"

using namespace platform;

LoadCrossPromo* LoadCrossPromo::instance = nullptr;
LoadCrossPromOffline* LoadCrossPromOffline::instance = nullptr;

WRIGGLE_RECORD(DetailPromoFile, StoreLink, NameGame, ImageUrl)
WRIGGLE_RECORD(PromoFile, DataCrossPromo)

std::optional<PromoFile> ReadPromoFile(const std::string& text, std::string* error) {
    return ReadRecord<PromoFile>(text, error);
}

namespace {
const char* kStoreLink = "market://details?id=";
}

// ---------------------------------------------------------------- online loader

void LoadCrossPromo::Start() {
    instance = this;
    StartRoutine(GetPromoFile());
}

void LoadCrossPromo::OnDestroy() {
    if (instance == this) instance = nullptr;
}

Sprite LoadCrossPromo::ConvertToSprite(const DecodedPicture& texture) {
    return SpriteCache::FromPixels(texture.width, texture.height, texture.rgba);
}

Routine LoadCrossPromo::GetPromoFile() {
    // A tile runs this as its own routine, and the loader may be gone when the answer comes.
    Ref<LoadCrossPromo> self(this);
    auto response = HttpGet(UrlData, {.timeoutSeconds = timeoutSeconds, .maxBytes = maxFileBytes});
    co_await WaitFor(response);
    if (!self) co_return;
    if (response->result != HttpResult::Success) {
        Log::Write(response->error);
        co_return;
    }
    std::string error;
    auto file = ReadPromoFile(response->body, &error);
    if (!file) {
        Log::Write("cross promo file cannot be read: " + error);
        co_return;
    }
    // A file whose entries changed under the icons already held starts its icons again, so that
    // icon i always belongs to entry i.
    bool same = promoFile && promoFile->DataCrossPromo.size() >= listIconGame.size() &&
                file->DataCrossPromo.size() >= listIconGame.size();
    for (size_t i = 0; same && i < listIconGame.size(); ++i)
        same = promoFile->DataCrossPromo[i].ImageUrl == file->DataCrossPromo[i].ImageUrl;
    if (!same) {
        listIconGame.clear();
        CountIconDownload = 0;
        iconBytes_ = 0;
        ++generation_;
    }
    promoFile = std::move(*file);
    // A chain under way goes on (or starts again, when the entries changed) by itself.
    if (!chainRunning_) NextIcon();
}

void LoadCrossPromo::NextIcon() {
    if (!promoFile || CountIconDownload >= static_cast<int>(promoFile->DataCrossPromo.size())) return;
    if (CountIconDownload >= maxIcons || iconBytes_ >= maxIconBytesTotal) {
        Log::Write("cross promo: " + std::to_string(CountIconDownload) + " icons (" +
                   std::to_string(iconBytes_) + " bytes) are the most held; the other games are not fetched");
        return;
    }
    StartRoutine(
        LoadImage(promoFile->DataCrossPromo[static_cast<size_t>(CountIconDownload)].ImageUrl, generation_));
}

Routine LoadCrossPromo::LoadImage(std::string url, int generation) {
    chainRunning_ = true;
    HttpOptions options{.timeoutSeconds = timeoutSeconds,
                        .maxBytes = std::min(maxIconBytes, maxIconBytesTotal - iconBytes_),
                        .picture = iconSize};
    auto response = HttpGet(url, options);
    co_await WaitFor(response);
    chainRunning_ = false;
    if (generation != generation_) {
        NextIcon();  // the entries changed meanwhile: this icon belongs to none of them
        co_return;
    }
    if (response->result == HttpResult::ConnectionError) {
        Log::Write("Could not download cross promo image " + response->error);
        co_return;
    }
    // Only a whole 2xx body that decodes whole is an icon: not an error page, nor a body cut at
    // the size cap, nor a file that only starts like a picture.
    if (response->result != HttpResult::Success || !response->picture) {
        Log::Write("Texture is null: " +
                   (response->result != HttpResult::Success ? response->error : response->pictureError));
        co_return;
    }
    listIconGame.push_back(ConvertToSprite(*response->picture));
    iconBytes_ += response->body.size();
    ++CountIconDownload;
    NextIcon();
}

bool IsPackageId(const std::string& text) {
    if (text.empty() || text.size() > 255) return false;
    int segments = 0;
    bool atStart = true;
    for (char c : text) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (atStart) return false;  // an empty segment
            atStart = true;
            continue;
        }
        if (atStart) {
            if (!letter) return false;
            ++segments;
            atStart = false;
        } else if (!letter && !digit && c != '_') {
            return false;
        }
    }
    return !atStart && segments >= 2;
}

void OpenStorePage(const std::string& package) {
    if (!IsPackageId(package)) {
        Log::Write("cross promo: not opening a store page for \"" + package.substr(0, 80) +
                   "\", not a package identifier");
        return;
    }
    Device::Current().OpenLink(kStoreLink + package);
}

// ---------------------------------------------------------------- offline list

void LoadCrossPromOffline::Awake() {
    instance = this;
}

void LoadCrossPromOffline::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- tiles

namespace {

// Picks at random one of count games whose package is not this app's; -1 when there is none
// (the pick is bounded, so a list of only this game leaves the tile hidden).
int PickOtherGame(Engine& e, int count, const std::function<const std::string&(int)>& packageAt) {
    const std::string self = Device::Current().PackageId();
    bool other = false;
    for (int i = 0; i < count; ++i) other |= packageAt(i) != self;
    if (!other) return -1;
    int a = 0;
    do a = e.RandomRange(0, count);
    while (packageAt(a) == self);
    return a;
}

bool Online() {
    return Device::Current().InternetReachability() != Reachability::NotReachable;
}

void SetShown(const Ref<GameObject>& tile, bool shown) {
    if (GameObject* t = tile.get()) t->SetActive(shown);
}

}  // namespace

void ShowCrossPromo::OnEnable() {
    if (!Online()) return SetShown(adCrossPromo, false);
    LoadCrossPromo* loader = LoadCrossPromo::instance;
    if (!loader || loader->listIconGame.size() < 2) {
        SetShown(adCrossPromo, false);
        if (loader) StartRoutine(loader->GetPromoFile());
        return;
    }
    int count = static_cast<int>(loader->listIconGame.size());
    if (!loader->promoFile || count > static_cast<int>(loader->promoFile->DataCrossPromo.size()))
        return SetShown(adCrossPromo, false);
    const auto& entries = loader->promoFile->DataCrossPromo;
    int a = PickOtherGame(engine(), count, [&](int i) -> const std::string& {
        return entries[static_cast<size_t>(i)].StoreLink;
    });
    if (a < 0) return SetShown(adCrossPromo, false);
    SetShown(adCrossPromo, true);
    if (Image* img = imgIconGame.get()) img->sprite = loader->listIconGame[static_cast<size_t>(a)];
    packageNameGame = entries[static_cast<size_t>(a)].StoreLink;
}

void ShowCrossPromo::EventClickCrossPromo() {
    OpenStorePage(packageNameGame);
}

void ShowCrossPromoOffline::OnEnable() {
    if (!Online()) return SetShown(adCrossPromo, false);
    LoadCrossPromOffline* list = LoadCrossPromOffline::instance;
    int count = list ? static_cast<int>(list->dataCrossPromo.size()) : 0;
    int a = PickOtherGame(engine(), count, [&](int i) -> const std::string& {
        return list->dataCrossPromo[static_cast<size_t>(i)].strPackageGame;
    });
    if (a < 0) return SetShown(adCrossPromo, false);
    SetShown(adCrossPromo, true);
    if (Image* img = imgIconGame.get())
        img->sprite = list->dataCrossPromo[static_cast<size_t>(a)].sprIconGame;
    packageNameGame = list->dataCrossPromo[static_cast<size_t>(a)].strPackageGame;
}

void ShowCrossPromoOffline::EventClickCrossPromo() {
    OpenStorePage(packageNameGame);
}
