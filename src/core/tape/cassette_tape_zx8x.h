#pragma once

// ZX80 and ZX81 program files: one saved memory image each, played as a
// single block. A ZX80 file (.80, .o) is memory from 0x4000 on, a ZX81 file
// (.81, .p) memory from 0x4009 on; a .p81 file puts the program's name, as
// the ZX81 writes it on tape, in front of the image.

#include "core/tape/cassette_tape.h"

class CassetteTape80 : public CassetteTape {
 public:
  using CassetteTape::CassetteTape;
  Status Parse() override;
  Model GetPreferredModel() override { return Model::zx80; }

  static constexpr const char* kTag = "[80C ] ";

 protected:
  const char* Tag() const override { return kTag; }
};

class CassetteTape81 : public CassetteTape {
 public:
  CassetteTape81(TapeBlockList& deck, std::shared_ptr<DataSource> source, FileType fileType)
      : CassetteTape(deck, std::move(source)), fileType(fileType) {}
  Status Parse() override;
  Model GetPreferredModel() override { return Model::zx81; }

  static constexpr const char* kTag = "[81C ] ";

 protected:
  const char* Tag() const override { return kTag; }

 private:
  FileType fileType;
};
