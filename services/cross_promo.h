// Cross-promotion tiles for other games: an online list fetched with its icons, and an offline
// list set in the scene. A tile shows one game other than this one; a tap opens its store page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/file_limits.h"

#include "platform/core/object.h"
#include "platform/net/picture.h"
#include "platform/ui/ui.h"

struct DetailPromoFile {
    std::string StoreLink;
    std::string NameGame;
    std::string ImageUrl;
};

struct PromoFile {
    std::vector<DetailPromoFile> DataCrossPromo;
};

// The promo file's text as its record; nullopt with error set when it is not one.
std::optional<PromoFile> ReadPromoFile(const std::string& text, std::string* error);

class LoadCrossPromo : public platform::Component {
  public:
    static LoadCrossPromo* instance;
    std::string UrlData;
    std::optional<PromoFile> promoFile;
    std::vector<platform::Sprite> listIconGame;
    int CountIconDownload = 0;

    void Start() override;
    void OnDestroy() override;
    platform::Routine GetPromoFile();
    static platform::Sprite ConvertToSprite(const platform::DecodedPicture& texture);

    // ---- limits (settings): what a promo server can make the game fetch and hold
    long timeoutSeconds = 10;                            // per request
    size_t maxFileBytes = limits::kPromoFileBytes;       // the promo file
    int maxIcons = limits::kIcons;                       // icons held
    size_t maxIconBytes = limits::kIconBytes;            // one icon's download
    size_t maxIconBytesTotal = limits::kIconBytesTotal;  // all icons' downloads together
    platform::PictureLimits iconSize{limits::kPictureSide, limits::kPicturePixels, limits::kIconSide};

  private:
    platform::Routine LoadImage(std::string url, int generation);
    void NextIcon();
    bool chainRunning_ = false;  // one icon chain at a time, so no entry is fetched twice
    int generation_ = 0;         // changes when a new file's entries replace the ones the icons belong to
    size_t iconBytes_ = 0;       // downloaded for the icons held
};

// A store page is opened only for a dotted package identifier: two or more segments of letters,
// digits and underscores, each starting with a letter, 255 characters at most.
bool IsPackageId(const std::string& text);
// Opens the store page of a package; anything that is not a package identifier opens nothing and
// writes one log line.
void OpenStorePage(const std::string& package);

struct DataCrossPromo {
    std::string strPackageGame;
    platform::Sprite sprIconGame;
};

class LoadCrossPromOffline : public platform::Component {
  public:
    static LoadCrossPromOffline* instance;
    std::vector<DataCrossPromo> dataCrossPromo;
    void Awake() override;
    void OnDestroy() override;
};

class ShowCrossPromo : public platform::Component {
  public:
    platform::Ref<platform::GameObject> adCrossPromo;
    platform::Ref<platform::Image> imgIconGame;
    void OnEnable() override;
    void EventClickCrossPromo();
    const std::string& PackageShown() const { return packageNameGame; }

  private:
    std::string packageNameGame;
};

class ShowCrossPromoOffline : public platform::Component {
  public:
    platform::Ref<platform::GameObject> adCrossPromo;
    platform::Ref<platform::Image> imgIconGame;
    void OnEnable() override;
    void EventClickCrossPromo();
    const std::string& PackageShown() const { return packageNameGame; }

  private:
    std::string packageNameGame;
};
