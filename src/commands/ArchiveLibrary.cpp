/*
 * Resolves libarchive's entry points by name at run time and keeps them as typed pointers in one
 * table, which callers reach through a reference that stays valid for the rest of the program.
 */
#include "commands/ArchiveLibrary.h"

#include "platform/SharedLibrary.h"

namespace tamboro {

const ArchiveFunctions& Archive() {
  // If the initializer throws, the language leaves this static uninitialized, so a half-filled
  // table is never returned.
  static const ArchiveFunctions functions = [] {
    const SharedLibrary library("libarchive.so.13", "drumkit archives cannot be imported");
    ArchiveFunctions loaded{};
    // The string is not checked against the member it fills. A member added to ArchiveFunctions
    // needs its own line here, or it stays null from the {} above.
    library.Resolve(loaded.archive_read_new, "archive_read_new");
    library.Resolve(loaded.archive_read_free, "archive_read_free");
    library.Resolve(loaded.archive_read_support_filter_gzip, "archive_read_support_filter_gzip");
    library.Resolve(loaded.archive_read_support_format_tar, "archive_read_support_format_tar");
    library.Resolve(loaded.archive_read_support_format_gnutar,
                    "archive_read_support_format_gnutar");
    library.Resolve(loaded.archive_read_open_fd, "archive_read_open_fd");
    library.Resolve(loaded.archive_read_next_header, "archive_read_next_header");
    library.Resolve(loaded.archive_read_data, "archive_read_data");
    library.Resolve(loaded.archive_error_string, "archive_error_string");
    library.Resolve(loaded.archive_entry_pathname, "archive_entry_pathname");
    library.Resolve(loaded.archive_entry_hardlink, "archive_entry_hardlink");
    library.Resolve(loaded.archive_entry_symlink, "archive_entry_symlink");
    library.Resolve(loaded.archive_entry_filetype, "archive_entry_filetype");
    library.Resolve(loaded.archive_entry_size_is_set, "archive_entry_size_is_set");
    library.Resolve(loaded.archive_entry_size, "archive_entry_size");
    return loaded;
  }();
  return functions;
}

}  // namespace tamboro
