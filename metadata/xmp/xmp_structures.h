// The structures of the IPTC Extension and PLUS schemas that an XMP record holds in lists, the
// owning list that holds them, and the people-tag region of the Microsoft Photo schema.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"

namespace vl {

// Base of the structure classes. Assign copies from an object of the same class; from any other
// class it fails with the class library's assignment error.
class TXMPStructure {
 public:
  virtual ~TXMPStructure() = default;
  virtual const char* ClassName() const = 0;
  virtual void Assign(const TXMPStructure& source) = 0;
  virtual void Clear() = 0;
  virtual bool HasValues() const = 0;
  bool operator==(const TXMPStructure&) const { return true; }

 protected:
  [[noreturn]] void AssignError(const TXMPStructure& source) const;
};

// The shared part of every structure class: Assign through the copy assignment of the class.
template <class T>
class TXMPStructureOf : public TXMPStructure {
 public:
  void Assign(const TXMPStructure& source) override {
    const T* s = dynamic_cast<const T*>(&source);
    if (!s) AssignError(source);
    if (s != this) static_cast<T&>(*this) = *s;
  }
  void Clear() override { static_cast<T&>(*this) = T(); }
  bool operator==(const TXMPStructureOf&) const = default;
};

class TRegEntryDetail : public TXMPStructureOf<TRegEntryDetail> {
 public:
  const char* ClassName() const override { return "TRegEntryDetail"; }
  bool HasValues() const override { return !RegItemId.empty() || !RegOrgId.empty(); }
  bool operator==(const TRegEntryDetail&) const = default;
  WideString RegItemId, RegOrgId;
};

class TImageSupplierDetail : public TXMPStructureOf<TImageSupplierDetail> {
 public:
  const char* ClassName() const override { return "TImageSupplierDetail"; }
  bool HasValues() const override { return !ImageSupplierName.empty() || !ImageSupplierID.empty(); }
  bool operator==(const TImageSupplierDetail&) const = default;
  WideString ImageSupplierName, ImageSupplierID;
};

class TCopyrightOwner : public TXMPStructureOf<TCopyrightOwner> {
 public:
  const char* ClassName() const override { return "TCopyrightOwner"; }
  bool HasValues() const override { return !CopyrightOwnerName.empty() || !CopyrightOwnerID.empty(); }
  bool operator==(const TCopyrightOwner&) const = default;
  WideString CopyrightOwnerName, CopyrightOwnerID;
};

class TEncodedRightsExpressionDetail : public TXMPStructureOf<TEncodedRightsExpressionDetail> {
 public:
  const char* ClassName() const override { return "TEncodedRightsExpressionDetail"; }
  bool HasValues() const override {
    return !EncRightsExpr.empty() || !RightsExprEncType.empty() || !RightsExprLangId.empty();
  }
  bool operator==(const TEncodedRightsExpressionDetail&) const = default;
  WideString EncRightsExpr, RightsExprEncType, RightsExprLangId;
};

class TImageCreatorDetail : public TXMPStructureOf<TImageCreatorDetail> {
 public:
  const char* ClassName() const override { return "TImageCreatorDetail"; }
  bool HasValues() const override { return !ImageCreatorName.empty() || !ImageCreatorID.empty(); }
  bool operator==(const TImageCreatorDetail&) const = default;
  WideString ImageCreatorName, ImageCreatorID;
};

class TLicensorDetail : public TXMPStructureOf<TLicensorDetail> {
 public:
  const char* ClassName() const override { return "TLicensorDetail"; }
  bool HasValues() const override;
  bool operator==(const TLicensorDetail&) const = default;
  WideString LicensorID, LicensorName, LicensorStreetAddress, LicensorExtendedAddress, LicensorCity,
      LicensorRegion, LicensorPostalCode, LicensorCountry, LicensorTelephoneType1, LicensorTelephone1,
      LicensorTelephoneType2, LicensorTelephone2, LicensorEmail, LicensorURL;
};

class TLocationDetails : public TXMPStructureOf<TLocationDetails> {
 public:
  const char* ClassName() const override { return "TLocationDetails"; }
  bool HasValues() const override;
  bool operator==(const TLocationDetails&) const = default;
  TStringList LocationId;
  WideString City, CountryCode, CountryName, ProvinceState, Sublocation, WorldRegion;
};

class TArtworkOrObjectDetails : public TXMPStructureOf<TArtworkOrObjectDetails> {
 public:
  const char* ClassName() const override { return "TArtworkOrObjectDetails"; }
  bool HasValues() const override;
  bool operator==(const TArtworkOrObjectDetails&) const = default;
  WideString CopyrightNotice, CurrentCopyrightOwnerName, CurrentCopyrightOwnerID, CurrentLicensorName,
      CurrentLicensorId;
  TStringList Creator, CreatorId;
  TDateTime DateCreated = 0;  // the day only; 0 = not set
  WideString CircaDateCreated;
  TStringList StylePeriod;
  WideString Source, SourceInvNo, SourceInvURL, ContentDescription, ContributionDescription, PhysicalDescription,
      Title;
};

// An ordered list that owns its structures: removing one or clearing the list frees them.
template <class T>
class TStructureList {
 public:
  TStructureList() = default;
  TStructureList(const TStructureList& other) { Assign(other); }
  TStructureList& operator=(const TStructureList& other) {
    Assign(other);
    return *this;
  }

  int Count() const { return int(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // EListError "List index out of bounds (n)" outside the list.
  T& Get(int index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return *items_[size_t(index)];
  }
  T& operator[](int index) const { return Get(index); }
  // Appends a new empty structure and returns it.
  T& Add() {
    items_.push_back(std::make_unique<T>());
    return *items_.back();
  }
  void Delete(int index) {
    Get(index);
    items_.erase(items_.begin() + index);
  }
  void Clear() { items_.clear(); }
  // Appends a copy of loc; the caller keeps loc.
  T& AddCopy(const T& loc) {
    auto item = std::make_unique<T>();
    item->Assign(loc);
    items_.push_back(std::move(item));
    return *items_.back();
  }
  // The list becomes a copy of source's, item by item.
  void Assign(const TStructureList& source) {
    if (this == &source) return;
    std::vector<std::unique_ptr<T>> items;
    for (const auto& s : source.items_) {
      items.push_back(std::make_unique<T>());
      items.back()->Assign(*s);
    }
    items_ = std::move(items);
  }
  bool operator==(const TStructureList& other) const {
    if (Count() != other.Count()) return false;
    for (size_t i = 0; i < items_.size(); ++i)
      if (!(*items_[i] == *other.items_[i])) return false;
    return true;
  }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

using TAOList = TStructureList<TArtworkOrObjectDetails>;

// A person tagged in the picture: position and size as fractions of the image's width and height.
struct TMPRegion {
  float X = 0;
  float Y = 0;
  float Height = 0;
  float Width = 0;
  WideString Name;
  WideString EmailEnc;
  WideString LiveId;
  bool operator==(const TMPRegion&) const = default;
};
using TMPRegionList = std::vector<TMPRegion>;

}  // namespace vl
