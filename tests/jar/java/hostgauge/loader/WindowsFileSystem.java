package hostgauge.loader;

import com.google.common.jimfs.Configuration;
import com.google.common.jimfs.Jimfs;
import java.nio.file.FileSystem;

/**
 * An in-memory file system as Windows has it: drive letters, backslashes, and files with an owner
 * but no mode. A class of its own, so that only the test that needs the in-memory file system
 * loads it (the JVMs of other roots scan these classes without it).
 */
final class WindowsFileSystem {
    private WindowsFileSystem() {}

    /** One whose files have no owner at all (FAT on a stick): nothing to compare. */
    static FileSystem withoutOwners() {
        return Jimfs.newFileSystem(Configuration.windows().toBuilder().setAttributeViews("basic").build());
    }

    /** Whatever is made in it belongs to the account, as a process's files do. */
    static FileSystem of(String account) {
        return Jimfs.newFileSystem(Configuration.windows().toBuilder()
                .setAttributeViews("basic", "owner")
                .setDefaultAttributeValue("owner:owner", account)
                .build());
    }
}
