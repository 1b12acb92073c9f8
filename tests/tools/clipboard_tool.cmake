kv_add_tool(clipboard_tool imaging)
