
## files
files_bookmark_failed = 无法记住该文件。
files_initial_content = 来自 Vitrello 的问候。
files_open = 打开…
files_opened = 已打开 { $name }
files_placeholder = 文件内容
files_reopen = 重新打开上一个文件
files_save = 保存…

## storage
storage_delete = 删除文件
storage_files_label = 已存储的文件
storage_idle = 尚未存储任何内容
storage_load = 加载
storage_placeholder = 要存储的文本
storage_save = 保存
storage_title = 应用存储
