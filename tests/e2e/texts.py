"""The program's messages as text; it writes them as code page 932 bytes."""

TITLE = "素因数分解 ver 0.40 programmed By Quillmar 1997.08.29\n"
INSTRUCTION = "終了するためには、０を入力しリターンキーを押してください\n"
PROGRESS = "計算中...\n"


def seconds_line(seconds):
    return f"{seconds} 秒かかりました\n"
