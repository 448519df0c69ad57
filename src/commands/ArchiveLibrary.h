#pragma once
// The libarchive functions the drumkit importer calls, loaded when the first archive is
// unpacked: starting the program never loads libarchive and its compressors.

#include <archive.h>
#include <archive_entry.h>

namespace tamboro {

struct ArchiveFunctions {
  decltype(&::archive_read_new) archive_read_new;
  decltype(&::archive_read_free) archive_read_free;
  decltype(&::archive_read_support_filter_gzip) archive_read_support_filter_gzip;
  decltype(&::archive_read_support_format_tar) archive_read_support_format_tar;
  decltype(&::archive_read_support_format_gnutar) archive_read_support_format_gnutar;
  decltype(&::archive_read_open_fd) archive_read_open_fd;
  decltype(&::archive_read_next_header) archive_read_next_header;
  decltype(&::archive_read_data) archive_read_data;
  decltype(&::archive_error_string) archive_error_string;
  decltype(&::archive_entry_pathname) archive_entry_pathname;
  decltype(&::archive_entry_hardlink) archive_entry_hardlink;
  decltype(&::archive_entry_symlink) archive_entry_symlink;
  decltype(&::archive_entry_filetype) archive_entry_filetype;
  decltype(&::archive_entry_size_is_set) archive_entry_size_is_set;
  decltype(&::archive_entry_size) archive_entry_size;
};

// Loaded once by the first caller of any thread; a MissingLibraryError when libarchive or one
// of its functions is missing (and again on the next call, which tries again).
const ArchiveFunctions& Archive();

}  // namespace tamboro
