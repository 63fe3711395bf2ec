/*
 * Reads the update control file into a list of offers and picks the one to install.
 * ParseControlFile checks the document from the top down: the format number, then the versions
 * array, then each entry's members. It stops at the first problem with a message that counts
 * entries from 1. Offers are moved into the result only after every entry has passed, so a failed
 * result carries none. NewestOffer then reads each offer's version text and keeps the highest one
 * that is newer than the installed program.
 */
#include "update/ControlFile.h"

#include "update/UpdateVersion.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace quorta::inline core {

namespace {

using json = nlohmann::json;

// Lower-cases byte by byte; the cast to unsigned char keeps bytes above 0x7F valid input for
// std::tolower.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Drops every whitespace byte, so " V02.06 R01 " becomes "V02.06R01".
std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) result.push_back(c);
  return result;
}

// The string member `key` of an offer, or an error naming the offer.
bool StringMember(const json& offer, const char* key, bool required, std::size_t index, std::string& value,
                  std::string& error) {
  // A member set to null counts as missing. When the member is optional, value is left as it was
  // and true is returned; error is written only on a false result.
  const auto it = offer.find(key);
  if (it == offer.end() || it->is_null()) {
    if (required) error = "version entry " + std::to_string(index + 1) + " has no \"" + key + "\"";
    return !required;
  }
  if (!it->is_string()) {
    error = "\"" + std::string(key) + "\" of version entry " + std::to_string(index + 1) + " is not a text";
    return false;
  }
  value = it->get<std::string>();
  return true;
}

bool IsHttpAddress(std::string_view url) {
  const std::string lower = Lower(std::string(url.substr(0, 8)));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

}  // namespace

bool IsSha256Text(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

TControlFileResult ParseControlFile(std::string_view text) {
  TControlFileResult result;
  // The third argument turns off exceptions: invalid text yields a discarded value instead.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    result.Error = "the control file is no valid JSON";
    return result;
  }
  if (!document.is_object()) {
    result.Error = "the control file is no JSON object";
    return result;
  }
  const auto format = document.find("quortaUpdate");
  // Both signed and unsigned JSON integers pass is_number_integer; a float such as 1.0 does not.
  if (format == document.end() || !format->is_number_integer() || format->get<long long>() != kControlFileFormat) {
    result.Error = "the control file has no \"quortaUpdate\": " + std::to_string(kControlFileFormat);
    return result;
  }
  const auto versions = document.find("versions");
  if (versions == document.end() || !versions->is_array()) {
    result.Error = "the control file has no \"versions\" list";
    return result;
  }
  std::vector<TUpdateOffer> offers;
  for (std::size_t i = 0; i < versions->size(); ++i) {
    const json& entry = (*versions)[i];
    if (!entry.is_object()) {
      result.Error = "version entry " + std::to_string(i + 1) + " is no JSON object";
      return result;
    }
    TUpdateOffer offer;
    std::string version;
    if (!StringMember(entry, "version", true, i, version, result.Error) ||
        !StringMember(entry, "archive", true, i, offer.ArchiveUrl, result.Error) ||
        !StringMember(entry, "sha256", true, i, offer.Sha256, result.Error) ||
        !StringMember(entry, "licence", false, i, offer.Licence, result.Error))
      return result;
    offer.Version = WithoutBlanks(version);
    if (offer.Version.empty()) {
      result.Error = "version entry " + std::to_string(i + 1) + " has an empty \"version\"";
      return result;
    }
    if (offer.ArchiveUrl.empty() || (offer.ArchiveUrl.find("://") != std::string::npos && !IsHttpAddress(offer.ArchiveUrl))) {
      result.Error = "version entry " + std::to_string(i + 1) + " has no http(s) archive address";
      return result;
    }
    if (!IsSha256Text(offer.Sha256)) {
      result.Error = "\"sha256\" of version entry " + std::to_string(i + 1) + " is not 64 hexadecimal digits";
      return result;
    }
    // Stored in lower case so it has the same case as the hexadecimal text Sha256Hex produces.
    offer.Sha256 = Lower(std::move(offer.Sha256));
    offers.push_back(std::move(offer));
  }
  result.File.Offers = std::move(offers);
  return result;
}

const TUpdateOffer* NewestOffer(const TControlFile& file, const TProgramVersion& installed) {
  const TUpdateOffer* best = nullptr;
  TOfferedVersion bestVersion;
  for (const TUpdateOffer& offer : file.Offers) {
    const TOfferedVersion version = ReadOfferedVersion(offer.Version);
    if (!IsNewerVersion(version, installed)) continue;
    // A higher VersionNumber wins, then a higher ReleaseNumber; an offer equal to the best so far
    // is skipped, so the first of equal offers in the file is kept.
    if (best && !(version.VersionNumber > bestVersion.VersionNumber ||
                  (version.VersionNumber == bestVersion.VersionNumber && version.ReleaseNumber > bestVersion.ReleaseNumber)))
      continue;
    best = &offer;
    bestVersion = version;
  }
  return best;
}

}  // namespace quorta::core
